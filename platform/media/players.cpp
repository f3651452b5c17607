#include "platform/media/players.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/media/audio_player.h"
#include "platform/media/video_player.h"
#include "platform/scene/registry.h"
#include "platform/util/settings.h"

namespace platform {

namespace {

using json = nlohmann::json;

// Read as the scene loader reads its own kinds: a value of the wrong type is the fallback,
// and a number never leaves the double's range.
std::string text(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}
bool flag(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}
double seconds(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return 0;
    const double d = it->get<double>();
    if (std::isnan(d)) return 0;
    const double most = std::numeric_limits<double>::max();
    return std::clamp(d, -most, most);
}

void readVideo(Node& node, const json& j, const Settings& settings) {
    auto& v = node.add<VideoPlayer>();
    // "clipSetting" names the setting holding the clip, so the content stays configurable.
    if (auto s = text(j, "clipSetting"); !s.empty()) {
        v.clip = settings.get(s);
        v.length = settings.getNumber(s + "Seconds", 0);
    } else {
        v.clip = text(j, "clip");
        v.length = seconds(j, "length");
    }
    v.playOnAwake = flag(j, "playOnAwake");
    v.loop = flag(j, "loop");
}

}  // namespace

void registerPlayers(BehaviourRegistry& registry) {
    registry.addPlayer("video", readVideo);
    registry.addPlayer("audio", [](Node& node, const json&, const Settings&) { node.add<AudioPlayer>(); });
}

}  // namespace platform
