#pragma once
// The narration's words on screen, in step with the voice: the cues come from a WebVTT
// file beside the clip (made with the narration from the same text), the time from the
// voice itself, so a pause or the app-wide sound switch holds the words too.
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/audio_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace shop {

struct Cue {
    double start = 0, end = 0;
    std::string text;
};

// The cues of a WebVTT text, in order; malformed blocks are skipped.
std::vector<Cue> parseWebVtt(std::string_view text);
// The text shown at `seconds` ("" between cues).
std::string cueAt(const std::vector<Cue>& cues, double seconds);

class NarrationSubtitles : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    platform::AudioPlayer* voice = nullptr;
    platform::Text* subtitle = nullptr;

private:
    std::string loadedFor_;  // the clip whose cues are in hand
    std::vector<Cue> cues_;
};

}  // namespace shop
