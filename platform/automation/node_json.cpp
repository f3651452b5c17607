#include "platform/automation/node_json.h"

#include <optional>

#include "platform/media/audio_player.h"
#include "platform/media/panorama_view.h"
#include "platform/media/video_player.h"
#include "platform/gfx/spatial.h"
#include "platform/render/hit_test.h"
#include "platform/scene/keyboard_focus.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/util/utf8.h"

namespace platform::automation {

namespace {

// What the screen shows: a masked field reads as one dot a character, so the channel never
// hands out a password that the screen itself hides.
std::optional<std::string> textOf(const Node& n) {
    if (auto* f = n.get<InputField>()) {
        if (!f->masked) return f->text;
        std::string dots;
        for (std::size_t i = 0, k = utf8::length(f->text); i < k; ++i) dots += "\u25CF";
        return dots;
    }
    if (auto* t = n.get<Text>()) return t->text;
    return std::nullopt;
}

// Interactable as a finger would find it: its own flag and every opacity group above.
bool interactableNow(const Node& n) {
    // The walk below starts at the node itself, so an opacity group on the node counts as well as
    // those above it.
    if (!render::targetInteractable(n)) return false;
    for (const Node* k = &n; k; k = k->parent())
        if (auto* g = k->get<OpacityGroup>(); g && !g->interactable) return false;
    return true;
}

// The budget is one counter shared by the whole recursion, not a limit for each level.
void dumpInto(const Node& n, nlohmann::json& out, int& budget) {
    out["name"] = n.name();
    out["active"] = n.activeSelf();
    if (auto t = textOf(n)) out["text"] = *t;
    if (n.childCount() == 0) return;
    auto& kids = out["children"] = nlohmann::json::array();
    for (auto& c : n.children()) {
        // With 2 left and three childless children, two are written and the third sets "truncated"
        // on their parent. Once the budget is spent, ancestors with children still to write are
        // marked as well.
        if (--budget < 0) {
            out["truncated"] = true;
            return;
        }
        nlohmann::json k;
        dumpInto(*c, k, budget);
        kids.push_back(std::move(k));
    }
}

}  // namespace

nlohmann::json describeNode(const Node& n) {
    nlohmann::json j;
    j["path"] = n.path();
    j["shown"] = n.shown();
    j["active"] = n.activeSelf();
    if (auto t = textOf(n)) j["text"] = *t;
    if (auto* img = n.get<Image>()) {
        j["color"] = {img->color.r, img->color.g, img->color.b, img->color.a};
        if (img->picture) j["picture"] = {img->picture->width, img->picture->height};  // decoded size
    } else if (auto* txt = n.get<Text>()) j["color"] = {txt->color.r, txt->color.g, txt->color.b, txt->color.a};
    if (render::isTarget(n)) j["interactable"] = interactableNow(n);
    if (auto* ring = n.get<KeyboardFocus>(); ring && ring->on) j["keyboardFocus"] = true;
    if (auto* s = n.get<Slider>()) j["value"] = s->value;  // a progress bar's fill, say
    if (auto* v = n.get<VideoPlayer>()) {
        j["video"] = {{"playing", v->isPlaying()}, {"time", v->time()}, {"frames", v->framesShown()}};
        if (auto* pv = v->panorama()) j["video"]["view"] = {pv->yaw(), pv->pitch()};
    }
    if (auto* a = n.get<AudioPlayer>()) j["audio"] = {{"playing", a->isPlaying()}, {"muted", a->muted()}};
    if (auto* s = n.get<gfx::Spatial>()) {
        // A node in 3D space: where it is in the world, its own turn (degrees) and scale.
        auto pose = gfx::worldPose(n);
        glm::vec3 e = s->eulerDegrees();
        j["position"] = {pose.position.x, pose.position.y, pose.position.z};
        j["rotation"] = {e.x, e.y, e.z};
        j["scale"] = {s->scale.x, s->scale.y, s->scale.z};
    }
    if (auto* m = n.get<gfx::Model>(); m && !m->textures.empty()) j["textures"] = m->textures;
    j["children"] = n.childCount();
    return j;
}

nlohmann::json dumpTree(const Node& n, int maxNodes) {
    nlohmann::json j;
    int budget = maxNodes;
    dumpInto(n, j, budget);
    return j;
}

}  // namespace platform::automation
