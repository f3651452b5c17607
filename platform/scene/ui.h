#pragma once
// Interface components. They hold state only; the renderer draws them, the input layer
// and the frame loop change them, controllers read and write them.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pictures/picture.h"
#include "platform/scene/component.h"
#include "platform/scene/geometry.h"

namespace platform {

enum class HAlign { Start, Center, End, Left, Right };  // Start/End follow the text direction
enum class VAlign { Top, Middle, Bottom };

struct Text : Component {
    static constexpr const char* kKindName = "text";
    std::string text;
    float fontSize = 48;     // reference-canvas pixels
    Color color{0, 0, 0, 255};
    HAlign align = HAlign::Start;
    VAlign valign = VAlign::Middle;
    bool wrap = true;
    // More than 0: the text wraps inside its box to at most this many lines, and a text
    // that needs more ends its last line with an ellipsis (with or without `wrap`).
    int maxLines = 0;
    bool bold = false;
    std::string font;        // empty: the app's default family
    void set(std::string t);
    bool drawsItself(bool) const override { return true; }
    void digest(ChangeDigest& d) const override;
};

struct Image : Component {
    static constexpr const char* kKindName = "image";
    Color color{255, 255, 255, 255};
    PicturePtr picture;      // null: a plain rectangle of `color`
    bool preserveAspect = false;
    float cornerRadius = 0;
    void setPicture(PicturePtr p);
    void setColor(Color c);
    bool drawsItself(bool) const override { return true; }
    void digest(ChangeDigest& d) const override;
};

struct Button : Component {
    static constexpr const char* kKindName = "button";
    bool interactable = true;
    // Taps bound in the scene file, resolved when the scene loads.
    std::vector<std::function<void()>> boundTaps;
    // Handlers added by controllers at run time (template copies, lists).
    std::vector<std::function<void()>> onClick;
    void tap() const;  // fires bound taps first, then run-time handlers, if interactable
};

enum class ContentType { Standard, Digits, Password };

struct InputField : Component {
    static constexpr const char* kKindName = "input field";
    std::string text;
    std::string placeholder;
    bool masked = false;     // shows dots in place of the characters
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: none; counted in code points
    bool interactable = true;
    float fontSize = 48;
    Color textColor{0, 0, 0, 255};
    Color placeholderColor{150, 150, 150, 255};

    // Focus and editing: a focused field is being edited until Done or focus loss.
    bool focused() const { return focused_; }
    bool isFocused() const { return focused_; }
    void focus();
    void blur();
    int caret = 0;           // in code points
    int selectionStart = -1; // -1: no selection

    // Text typed at the caret (one or more characters); digits-only fields drop others
    // and turn Persian and Arabic-Indic digits into ASCII ones.
    void insert(const std::string& utf8);
    void backspace();
    void setText(std::string t);  // whole text at once, as pasted; fires onValueChanged
    void submit();                // the keyboard's Done: fires onSubmit and leaves editing

    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onSubmit;     // Done
    std::vector<std::function<void(const std::string&)>> onEndEdit;    // Done or focus loss

    bool drawsItself(bool) const override { return true; }
    void digest(ChangeDigest& d) const override;

private:
    bool focused_ = false;
};

struct ScrollView : Component {
    static constexpr const char* kKindName = "scroll view";
    bool horizontal = false;
    bool vertical = true;
    Vec2 offset{};           // content scrolled by, >= 0
    Vec2 velocity{};         // fling, reference pixels per second
    float deceleration = 0.135f;
    bool dragging = false;
    // The first child is the viewport's content; its size grows with layouts.
};

enum class Corner { TopLeft, TopRight };

struct GridLayout : Component {
    static constexpr const char* kKindName = "grid layout";
    Vec2 cellSize{100, 100};
    Vec2 spacing{};
    float padding[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int columns = 0;                  // 0: as many as fit
    Corner startCorner = Corner::TopRight;  // right to left by default
    bool fitContent = true;           // the node's height follows its rows
};

struct LinearLayout : Component {
    static constexpr const char* kKindName = "layout";
    bool vertical = true;
    float spacing = 0;
    float padding[4] = {0, 0, 0, 0};
    bool reverse = false;    // horizontal: false lays children out right to left
    bool fitContent = true;  // the node grows along the layout axis to hold its children
    bool controlWidth = false;   // children stretched across the cross axis
};

struct OpacityGroup : Component {
    static constexpr const char* kKindName = "opacity group";
    float alpha = 1;
    bool interactable = true;
    bool blocksTaps = true;
};

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

// A tween of a node's position, size, opacity or image colour, declared in the scene file.
struct Tween {
    float duration = 0.3f;
    Easing easing = Easing::EaseOut;
    bool hasPosition = false, hasSize = false, hasAlpha = false, hasColor = false;
    Vec2 fromPosition{}, toPosition{};
    bool positionFromCurrent = true;
    Vec2 fromSize{}, toSize{};
    bool sizeFromCurrent = true;
    float fromAlpha = 1, toAlpha = 1;
    bool alphaFromCurrent = true;
    Color fromColor{}, toColor{};
    bool colorFromCurrent = true;
};

struct Animator : Component {
    static constexpr const char* kKindName = "animator";
    std::map<std::string, Tween> states;
    float speed = 1;
    std::string current;
    float time = 0;          // seconds into the current state
    bool playing = false;
    // Captured when a state starts, for tweens that run from the current value.
    Vec2 startPosition{}, startSize{};
    float startAlpha = 1;
    Color startColor{};

    // Starts the named state; a state already playing goes on where it is. Unknown names
    // are ignored with a log line.
    void Play(const std::string& state);
    // Starts the named state over at time 0, even while it plays.
    void PlayFromStart(const std::string& state);
    bool isPlaying() const { return playing; }
    // Moves the tween on by dt scaled seconds (times speed) and applies it to the node.
    void advance(float dt);

    bool processesFrames() const override { return true; }
    void advanceFrame(const FrameStep& t) override {
        if (playing) advance(static_cast<float>(t.scaled));
    }
    bool moving() const override { return playing; }
};

struct Slider : Component {
    static constexpr const char* kKindName = "slider";
    float value = 0, minValue = 0, maxValue = 1;
    bool interactable = true;
    std::vector<std::function<void(float)>> onValueChanged;
    void setValue(float v);
    // A slider with children is drawn by them; a bare one draws its own track.
    bool drawsItself(bool leaf) const override { return leaf; }
    void digest(ChangeDigest& d) const override;
};

struct Toggle : Component {
    static constexpr const char* kKindName = "toggle";
    bool isOn = false;
    bool interactable = true;
    std::vector<std::function<void(bool)>> onValueChanged;
    void set(bool on);
    bool drawsItself(bool leaf) const override { return leaf; }
    void digest(ChangeDigest& d) const override;
};

}  // namespace platform
