// Tweens of the animator component: named states that move, resize, fade or recolour the
// node they sit on. Defined here because they drive what the renderer shows.
#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform {

namespace {

float ease(Easing e, float t) {
    switch (e) {
        case Easing::Linear: return t;
        case Easing::EaseIn: return t * t;
        case Easing::EaseOut: return 1 - (1 - t) * (1 - t);
        case Easing::EaseInOut: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
std::uint8_t lerp8(std::uint8_t a, std::uint8_t b, float t) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(lerp(a, b, t)), 0L, 255L));
}
Color lerp(Color a, Color b, float t) {
    return {lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), lerp8(a.a, b.a, t)};
}

}  // namespace

void Animator::Play(const std::string& state) {
    if (playing && current == state && states.count(state)) return;
    PlayFromStart(state);
}

void Animator::PlayFromStart(const std::string& state) {
    auto it = states.find(state);
    if (it == states.end()) {
        spdlog::warn("animator on {}: no state named {}", node().path(), state);
        return;
    }
    current = state;
    time = 0;
    playing = true;
    Node& n = node();
    startPosition = n.rect.anchoredPosition;
    startSize = n.rect.sizeDelta;
    const Tween& tw = it->second;
    if (tw.hasAlpha) {
        // Fading needs a group to carry the alpha of the whole subtree.
        auto* g = n.get<OpacityGroup>();
        if (!g) g = &n.add<OpacityGroup>();
        startAlpha = g->alpha;
    }
    if (auto* img = n.get<Image>()) startColor = img->color;
    // The first frame of the state shows at once, not one frame late.
    advance(0);
}

void Animator::advance(float dt) {
    if (!playing) return;
    auto it = states.find(current);
    if (it == states.end()) {
        playing = false;
        return;
    }
    const Tween& tw = it->second;
    time += std::max(0.0f, dt) * std::max(0.0f, speed);
    float t = tw.duration > 0 ? std::clamp(time / tw.duration, 0.0f, 1.0f) : 1.0f;
    float k = ease(tw.easing, t);

    Node& n = node();
    if (tw.hasPosition)
        n.rect.anchoredPosition = lerp(tw.positionFromCurrent ? startPosition : tw.fromPosition, tw.toPosition, k);
    if (tw.hasSize) n.rect.sizeDelta = lerp(tw.sizeFromCurrent ? startSize : tw.fromSize, tw.toSize, k);
    if (tw.hasAlpha) {
        auto* g = n.get<OpacityGroup>();
        if (!g) g = &n.add<OpacityGroup>();
        g->alpha = lerp(tw.alphaFromCurrent ? startAlpha : tw.fromAlpha, tw.toAlpha, k);
    }
    if (tw.hasColor)
        if (auto* img = n.get<Image>()) img->color = lerp(tw.colorFromCurrent ? startColor : tw.fromColor, tw.toColor, k);
    if (t >= 1) playing = false;
    n.markDirty();
}

}  // namespace platform
