#pragma once
// The video decoder on libmpv: its software renderer draws each frame into our memory,
// mpv's own threads decode. Seeks are exact; a finished clip stays on its last frame.
#include <memory>
#include <string>

#include "platform/media/video_player.h"

namespace platform {

struct MpvOptions {
    std::string audioOutput = "null";  // mpv's own sound device; "null": none
    int maxWidth = 1080;               // frames larger than this are scaled down by mpv
    // Decodes the clip's sound into a file (VideoBackend::soundtrack) for the app's own
    // sound output to play.
    bool soundtrack = true;
};

std::unique_ptr<VideoBackend> makeMpvVideo(const MpvOptions& options = {});

}  // namespace platform
