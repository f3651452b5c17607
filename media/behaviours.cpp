/*
 * Fills the behaviour registry with the media classes, each under a string spelled exactly like
 * its C++ name.
 */
#include "media/behaviours.h"

#include "media/ScreenshotTaker.h"
#include "media/clip_timeline.h"
#include "media/download_row.h"
#include "media/file_downloader.h"
#include "media/markers.h"
#include "media/narration.h"
#include "media/subtitles.h"
#include "media/te.h"
#include "media/video_controls.h"

namespace shop {

void registerMediaBehaviours(platform::BehaviourRegistry& r) {
    r.add<video>("video");
    r.add<video1>("video1");
    r.add<video2>("video2");
    r.add<videoon>("videoon");
    r.add<audio>("audio");
    r.add<audiotaher>("audiotaher");
    // DownloadRow::update() passes this same string to behaviourByClass() and casts the result to
    // FileDownloader, so the name must stay tied to this class.
    r.add<FileDownloader>("FileDownloader");
    r.add<DownloadRow>("DownloadRow");
    r.add<ClipTimeline>("ClipTimeline");
    r.add<NarrationSubtitles>("NarrationSubtitles");
    r.add<ObbExtractor>("ObbExtractor");
    r.add<extract>("extract");
    r.add<favorite>("favorite");
    r.add<downloadforsecondtime>("downloadforsecondtime");
    r.add<te>("te");
    r.add<PanoramaDrag>("PanoramaDrag");
    r.add<ScreenshotTaker>("ScreenshotTaker");
}

}  // namespace shop
