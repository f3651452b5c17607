/*
 * Finds the cue file beside the voice's current clip, parses it into timed cues and shows the one
 * that covers the voice's time. All of this is driven by update: a changed clip name reloads the
 * cues, then the playing time picks the words. While the voice plays and there are cues, update
 * asks for another frame, which keeps the words moving without any input.
 */
#include "media/subtitles.h"

#include <cstdlib>

#include "media/media_files.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"

namespace shop {

namespace {

// "MM:SS.mmm" or "HH:MM:SS.mmm"; negative when it is neither.
double parseStamp(std::string_view s) {
    double total = 0;
    int parts = 0;
    while (!s.empty()) {
        const auto colon = s.find(':');
        const std::string piece(s.substr(0, colon));
        char* end = nullptr;
        const double v = std::strtod(piece.c_str(), &end);
        // The number has to fill its whole piece, so "12x" is refused rather than read as 12.
        if (piece.empty() || end != piece.c_str() + piece.size() || v < 0) return -1;
        // Each further piece shifts the sum by 60: "01:02:03.5" goes 1, 62, 3723.5.
        total = total * 60 + v;
        ++parts;
        if (colon == std::string_view::npos) break;
        s.remove_prefix(colon + 1);
    }
    return parts == 2 || parts == 3 ? total : -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<Cue> parseWebVtt(std::string_view text) {
    std::vector<Cue> cues;
    Cue* open = nullptr;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        const std::string_view line = trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty()) {
            open = nullptr;
            continue;
        }
        if (const auto arrow = line.find("-->"); arrow != std::string_view::npos) {
            std::string_view to = trim(line.substr(arrow + 3));
            to = to.substr(0, to.find(' '));  // cue settings follow a blank
            const double a = parseStamp(trim(line.substr(0, arrow))), b = parseStamp(to);
            open = nullptr;
            // An unreadable end comes back as -1, so `b <= a` catches it as well. `open` stays
            // null, and the text lines of the block are passed over.
            if (a < 0 || b <= a) continue;
            cues.push_back({a, b, {}});
            // Taken anew after each push_back, which may move the cues and leave an older pointer
            // dangling.
            open = &cues.back();
            continue;
        }
        if (!open) continue;  // the header, notes, cue names
        if (!open->text.empty()) open->text += "\n";
        open->text += line;
    }
    std::erase_if(cues, [](const Cue& c) { return c.text.empty(); });
    return cues;
}

std::string cueAt(const std::vector<Cue>& cues, double seconds) {
    // The end is exclusive: with cues 0 to 2 and 2 to 4, second 2.0 shows the later one. Where
    // cues overlap, the first in the list wins.
    for (const auto& c : cues)
        if (seconds >= c.start && seconds < c.end) return c.text;
    return {};
}

void NarrationSubtitles::bind(platform::Binder& b) {
    b.field("voice", voice);
    b.field("subtitle", subtitle);
}

void NarrationSubtitles::start() { subtitle->set(""); }

void NarrationSubtitles::update() {
    const std::string& clip = voice->clip();
    if (clip != loadedFor_) {
        // Noted before the file is read, so a clip without a cue file is not looked up again at
        // every update.
        loadedFor_ = clip;
        cues_.clear();
        std::string path = clip;
        if (path.rfind("builtin:", 0) == 0)
            path = app().state().get<platform::AudioOutput>().builtinFolder + "/" + path.substr(8) + ".ogg";
        // Only a dot after the last slash starts an extension: "builtin:intro" becomes intro.ogg
        // in the built-in folder and then intro.vtt, while "a.b/clip" keeps its name whole.
        if (const auto dot = path.rfind('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos)
            path = path.substr(0, dot);
        if (auto text = readWhole(path + ".vtt")) cues_ = parseWebVtt(*text);
    }
    const bool on = voice->isPlaying() || voice->isPaused();
    const std::string words = on ? cueAt(cues_, voice->time()) : std::string();
    if (subtitle->text != words) subtitle->set(words);
    subtitle->node().setActive(!words.empty());  // its dark band shows only under words
    if (voice->isPlaying() && !cues_.empty()) app().requestFrame();  // the words follow the voice
}

}  // namespace shop
