#pragma once
// The side drawer of the main scene: it slides in from the left or right edge over a
// darkening background, eases open and closed in real time, follows the finger while it
// is dragged and settles open or closed when it is let go.
#include "core/api/shell.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/drag.h"
#include "platform/scene/geometry.h"
#include "platform/scene/ui.h"

namespace shop {

enum class ENavigation { Left = 0, Right = 1 };

class NavDrawerPanel : public platform::Behaviour, public DrawerApi {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    void start() override;
    void update() override;

    void Open();
    void Close() override;
    void menuopcl();
    void BackgroundTap();

    void OnBeginDrag(const platform::DragEvent& e);
    void OnDrag(const platform::DragEvent& e);
    void OnEndDrag(const platform::DragEvent& e);

    static float QuintOut(float start, float end, float time, float duration);
    static platform::Vec2 QuintOut(platform::Vec2 start, platform::Vec2 end, float time, float duration);

    // Set in the scene file.
    platform::Image* ImgBackground = nullptr;
    platform::Node* PanelLayer = nullptr;
    ENavigation NavigationType = ENavigation::Left;
    bool DarkenBackground = true;
    bool TapBackgroundToClose = false;
    bool OpenOnStart = false;
    float AnimationDuration = 0.5f;  // must be positive

    int _animState = 0;  // 0 idle, 1 opening, 2 closing
    float _maxPosition = 0;
    float _minPosition = 0;
    double _animStartTime = 0;
    double _animDeltaTime = 0;
    float _currentBackgroundAlpha = 0;
    platform::RectTransform* _rect = nullptr;
    platform::RectTransform* _backgroundRect = nullptr;
    platform::Node* _backgroundObject = nullptr;
    platform::OpacityGroup* _backgroundGroup = nullptr;
    platform::Vec2 _currentPos{};
    platform::Vec2 _tempVector2{};
    int kill = 0;  // 1 while open or opening
    platform::Node* script = nullptr;

private:
    void refreshBackgroundSize();
    void setBackgroundAlpha(float a);
    float backgroundAlpha() const;
    void setPosition(float x);
    double now() const;
    void closeCart();
};

}  // namespace shop
