/*
 * Slides a panel between a closed and an open x position and fades a background with it. awake
 * gathers the rects, the opacity group and the drag handler, and start measures the panel to fix
 * the two end positions, so both must run before a slide. Open and Close move nothing themselves:
 * they record the present position, alpha and time and set _animState, and update eases on from
 * there. A drag sets _animState to 0 and moves the panel directly, then hands over to Open or
 * Close on release.
 */
#include "shell/NavDrawerPanel.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "core/api/cart.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"

namespace shop {

namespace {

// The reference canvas is the screen the drawer and its background are sized against.
constexpr float kScreenWidth = 1440;

// The width of a node's rect once its anchors are spread over its parents' widths.
float widthOf(const platform::Node& n) {
    const auto& r = n.rect;
    float span = r.anchorMax.x - r.anchorMin.x;
    // Recurses up to the root, which is measured against 1440. Under a root of that width, a node
    // anchored from 0 to 1 with a sizeDelta of -200 is 1 * 1440 - 200 = 1240 wide; with equal
    // anchors sizeDelta alone counts.
    float parent = n.parent() ? widthOf(*n.parent()) : kScreenWidth;
    return span * parent + r.sizeDelta.x;
}

}  // namespace

void NavDrawerPanel::bind(platform::Binder& b) {
    b.field("ImgBackground", ImgBackground);
    b.field("PanelLayer", PanelLayer, platform::Binder::Optional);
    std::string side = "Left";
    b.value("NavigationType", side);
    NavigationType = side == "Right" ? ENavigation::Right : ENavigation::Left;
    b.value("DarkenBackground", DarkenBackground);
    b.value("TapBackgroundToClose", TapBackgroundToClose);
    b.value("OpenOnStart", OpenOnStart);
    b.value("AnimationDuration", AnimationDuration);
    b.field("script", script, platform::Binder::Optional);
    b.action("Open", [this] { Open(); });
    b.action("Close", [this] { Close(); });
    b.action("menuopcl", [this] { menuopcl(); });
    b.action("BackgroundTap", [this] { BackgroundTap(); });
}

void NavDrawerPanel::awake() {
    // Written as a negated test so that NaN is caught as well; QuintOut divides by this duration.
    if (!(AnimationDuration > 0)) {
        spdlog::warn("NavDrawerPanel: AnimationDuration must be positive; using 0.5 s");
        AnimationDuration = 0.5f;
    }
    _rect = &node().rect;
    _backgroundRect = ImgBackground ? &ImgBackground->node().rect : nullptr;
    if (ImgBackground) {
        auto& bg = ImgBackground->node();
        _backgroundGroup = bg.get<platform::OpacityGroup>();
        if (!_backgroundGroup) _backgroundGroup = &bg.add<platform::OpacityGroup>();
    }
    auto* drag = node().get<platform::DragHandler>();
    if (!drag) drag = &node().add<platform::DragHandler>();
    drag->onBeginDrag.push_back([this](const platform::DragEvent& e) { OnBeginDrag(e); });
    drag->onDrag.push_back([this](const platform::DragEvent& e) { OnDrag(e); });
    drag->onEndDrag.push_back([this](const platform::DragEvent& e) { OnEndDrag(e); });
}

void NavDrawerPanel::start() {
    float w = widthOf(node());
    // A panel 1000 wide runs from -500 closed to 500 open on the left, and from 500 to -500 on the
    // right, where _maxPosition is therefore the smaller number.
    _maxPosition = NavigationType == ENavigation::Left ? 0.5f * w : -0.5f * w;
    _minPosition = -_maxPosition;
    refreshBackgroundSize();
    // Has to be set before Open, which would otherwise skip switching the background on.
    _backgroundObject = ImgBackground ? &ImgBackground->node() : nullptr;
    if (OpenOnStart) Open();
    else if (_backgroundObject) _backgroundObject->setActive(false);
}

double NavDrawerPanel::now() const { return app().time().realTime; }

void NavDrawerPanel::refreshBackgroundSize() {
    if (!_backgroundRect) return;
    float w = widthOf(node());
    if (NavigationType == ENavigation::Left) {
        _backgroundRect->sizeDelta = {kScreenWidth + 1, _backgroundRect->sizeDelta.y};
    } else {
        _backgroundRect->sizeDelta = {kScreenWidth, _backgroundRect->sizeDelta.y};
        _backgroundRect->anchoredPosition = {-0.5f * w, 0};
    }
    ImgBackground->node().markDirty();
}

float NavDrawerPanel::backgroundAlpha() const { return _backgroundGroup ? _backgroundGroup->alpha : 0; }

void NavDrawerPanel::setBackgroundAlpha(float a) {
    if (!_backgroundGroup || _backgroundGroup->alpha == a) return;
    _backgroundGroup->alpha = a;
    _backgroundGroup->node().markDirty();
}

void NavDrawerPanel::setPosition(float x) {
    if (_rect->anchoredPosition.x == x) return;
    _rect->anchoredPosition.x = x;
    node().markDirty();
}

void NavDrawerPanel::closeCart() {
    if (auto* cart = script ? script->get<CartApi>() : nullptr) cart->bagclose();
}

void NavDrawerPanel::Open() {
    closeCart();
    kill = 1;
    refreshBackgroundSize();
    if (_backgroundObject) _backgroundObject->setActive(true);
    if (PanelLayer) PanelLayer->setActive(true);
    // Starting from wherever the panel is now lets a half-finished close turn round without a
    // jump.
    _currentPos = _rect->anchoredPosition;
    _currentBackgroundAlpha = backgroundAlpha();
    if (_backgroundGroup) _backgroundGroup->blocksTaps = _backgroundGroup->interactable = true;
    _animStartTime = now();
    _animState = 1;
}

void NavDrawerPanel::Close() {
    if (!_rect) return;  // not set up yet: nothing is open
    _currentPos = _rect->anchoredPosition;
    _currentBackgroundAlpha = backgroundAlpha();
    // The flags drop at once, but the background node stays active until update has finished the
    // slide.
    if (_backgroundGroup) _backgroundGroup->blocksTaps = _backgroundGroup->interactable = false;
    _animStartTime = now();
    _animState = 2;
    kill = 0;
}

void NavDrawerPanel::menuopcl() {
    closeCart();
    // kill tells which way the drawer was last sent, so a press during opening closes it again.
    if (kill == 1) {
        Close();
    } else {
        Open();
        kill = 1;
    }
}

void NavDrawerPanel::BackgroundTap() {
    if (TapBackgroundToClose) Close();
}

void NavDrawerPanel::update() {
    _animDeltaTime = now() - _animStartTime;
    float t = static_cast<float>(_animDeltaTime);
    if (_animState == 1 || _animState == 2) {
        bool opening = _animState == 1;
        float target = opening ? _maxPosition : _minPosition;
        float alphaTarget = opening ? 1.0f : 0.0f;
        if (t <= AnimationDuration) {
            setPosition(QuintOut(_currentPos.x, target, t, AnimationDuration));
            if (DarkenBackground) setBackgroundAlpha(QuintOut(_currentBackgroundAlpha, alphaTarget, t, AnimationDuration));
        } else {
            setPosition(target);
            if (DarkenBackground) setBackgroundAlpha(alphaTarget);
            _animState = 0;
            if (!opening && _backgroundObject) _backgroundObject->setActive(false);
        }
    }
    // The drawer never leaves the span between closed and open, whatever moved it.
    float lo = std::min(_minPosition, _maxPosition), hi = std::max(_minPosition, _maxPosition);
    // The ends are sorted first because they are reversed on the right, and std::clamp requires a
    // low bound that is not above the high one.
    setPosition(std::clamp(_rect->anchoredPosition.x, lo, hi));
}

void NavDrawerPanel::OnBeginDrag(const platform::DragEvent&) {
    refreshBackgroundSize();
    // Stops a running slide, which would otherwise pull the panel away from the finger in update.
    _animState = 0;
    if (_backgroundObject) _backgroundObject->setActive(true);
    if (PanelLayer) PanelLayer->setActive(true);
}

void NavDrawerPanel::OnDrag(const platform::DragEvent& e) {
    _tempVector2 = _rect->anchoredPosition;
    _tempVector2.x += e.delta.x;
    setPosition(_tempVector2.x);
    // The fade follows the share of the way covered: with ends -500 and 500, x = 250 gives 1 - 250
    // / 1000 = 0.75. Equal ends would divide by zero.
    if (DarkenBackground && _maxPosition != _minPosition)
        setBackgroundAlpha(1 - (_maxPosition - _tempVector2.x) / (_maxPosition - _minPosition));
}

void NavDrawerPanel::OnEndDrag(const platform::DragEvent& e) {
    // A last movement of more than 0.5 decides by its direction; after a smaller one the nearer
    // end wins. On the left, with ends -500 and 500, x = 100 gives 600 > 400 and opens. On the
    // right the comparisons turn round with the ends.
    float d = e.delta.x;
    float x = _rect->anchoredPosition.x;
    bool open;
    if (NavigationType == ENavigation::Left) {
        open = std::abs(d) >= 0.5f ? d > 0.5f : x - _minPosition > _maxPosition - x;
    } else {
        open = std::abs(d) >= 0.5f ? d < 0.5f : x - _minPosition < _maxPosition - x;
    }
    if (open) Open();
    else Close();
}

float NavDrawerPanel::QuintOut(float start, float end, float time, float duration) {
    float t = std::clamp(time, 0.0f, duration) / duration;
    if (t == 0) return start;
    if (t == 1) return end;
    // u runs from -1 to 0, so the move starts fast and ends slowly: at half the time its fifth
    // power is -0.03125 and 0.96875 of the distance is done.
    float u = t - 1;
    return start + (end - start) * (1 + u * u * u * u * u);
}

platform::Vec2 NavDrawerPanel::QuintOut(platform::Vec2 start, platform::Vec2 end, float time, float duration) {
    return {QuintOut(start.x, end.x, time, duration), QuintOut(start.y, end.y, time, duration)};
}

}  // namespace shop
