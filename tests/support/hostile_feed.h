#pragma once
// The home feed fed with hostile pictures: a shop on loopback whose sections, posters
// and grid name the twenty-six files of hostilePictures(), and the real app (curl, the
// picture decoder, the renderer at 540 x 960) loading "main" against it while every
// frame is timed. Shared by the test that bounds gross faults and by the benchmark.
#include <cstddef>
#include <memory>

namespace testing_support {

struct HostileFeedRun {
    bool loaded = false;            // every picture was asked for and dealt with
    int picturesServed = 0;
    int picturesShown = 0;          // cards, posters and grid cards showing a picture
    int largestSide = 0;            // of any picture shown, in pixels
    std::size_t rssBeforeBytes = 0;
    std::size_t peakRssBytes = 0;   // the process's peak while the feed loaded
    double longestFrameSeconds = 0;
    int longestFrameIndex = -1;     // 0 is the first frame after the scene opened
    double longestLaterFrameSeconds = 0;  // leaving out the first frame, which lays out the whole scene
    int frames = 0;
    double seconds = 0;
};

class HostileFeed {
public:
    // Makes the pictures (several seconds) and starts the shop. `plain` serves an ordinary
    // 360 x 360 picture in every place instead, for comparison.
    explicit HostileFeed(bool plain = false);
    ~HostileFeed();
    HostileFeed(const HostileFeed&) = delete;
    HostileFeed& operator=(const HostileFeed&) = delete;

    bool ready() const;
    // Loads "main" once with a fresh app and times its frames until every picture is
    // in or refused (or `timeoutSeconds` pass).
    HostileFeedRun run(double timeoutSeconds = 120);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Resident and peak resident memory of this process, from /proc/self/status; the peak
// can be reset so a measurement leaves out what came before it.
std::size_t residentBytes();
std::size_t peakResidentBytes();
void resetPeakResident();

}  // namespace testing_support
