/*
 * Carries out state changes on interface components and sums up their visible state for change
 * detection. Setters store the new value, mark the node dirty and, on the interactive kinds, then
 * call the handlers, so a handler reads state that is already updated. Setters that compare first
 * return early on an equal value, which also stops a handler that sets the same value again from
 * looping. Text edits work on decoded code points, the unit of the caret, selection and limit, and
 * are encoded back to UTF-8 at the end.
 */
#include "platform/scene/ui.h"

#include "platform/scene/change_digest.h"
#include "platform/scene/node.h"
#include "platform/util/utf8.h"

namespace platform {

void Text::set(std::string t) {
    if (t == text) return;
    text = std::move(t);
    node().markDirty();
}

// Marks the node dirty even when the same pointer is set again, since there is no comparison here.
void Image::setPicture(PicturePtr p) {
    picture = std::move(p);
    node().markDirty();
}

void Image::setColor(Color c) {
    if (c == color) return;
    color = c;
    node().markDirty();
}

void Button::tap() const {
    if (!interactable) return;
    // Copies: a handler may rebuild the list this button lives in.
    auto bound = boundTaps;
    auto runtime = onClick;
    for (auto& f : bound) f();
    for (auto& f : runtime) f();
}

void InputField::focus() {
    if (focused_) return;
    focused_ = true;
    caret = static_cast<int>(utf8::length(text));
    node().markDirty();
}

void InputField::blur() {
    if (!focused_) return;
    // Cleared before the handlers run, so a handler that calls blur again returns at once and
    // onEndEdit fires once per focus.
    focused_ = false;
    selectionStart = -1;
    node().markDirty();
    auto handlers = onEndEdit;
    for (auto& f : handlers) f(text);
}

static std::string filtered(const InputField& f, const std::string& in) {
    if (f.contentType != ContentType::Digits) return in;
    // Digits are converted first; the loop below keeps only ASCII bytes, so digits of other
    // scripts would otherwise be lost.
    std::string ascii = utf8::asciiDigits(in);
    std::string out;
    for (char c : ascii)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

// Callers finish text, caret and selection first. Handlers get the field's own string by
// reference, so if one changes it, those after it see the new text.
static void fireChanged(InputField& f) {
    f.node().markDirty();
    auto handlers = f.onValueChanged;
    for (auto& h : handlers) h(f.text);
}

void InputField::insert(const std::string& utf8text) {
    if (!interactable) return;
    std::string add = filtered(*this, utf8text);
    if (add.empty()) return;
    std::u32string cur = utf8::decode(text);
    std::u32string ins = utf8::decode(add);
    if (selectionStart >= 0) {
        // The selection runs between its anchor and the caret in either direction: anchor 5 and
        // caret 2 erase code points 2 to 4 and leave the caret at 2.
        int a = std::min(selectionStart, caret), b = std::max(selectionStart, caret);
        a = std::clamp(a, 0, static_cast<int>(cur.size()));
        b = std::clamp(b, 0, static_cast<int>(cur.size()));
        cur.erase(a, b - a);
        caret = a;
        selectionStart = -1;
    }
    // Checked after the selection is gone, so replaced characters free their room. With limit 5
    // and 4 code points left, inserting 3 keeps only the first.
    if (characterLimit > 0 && cur.size() + ins.size() > static_cast<std::size_t>(characterLimit)) {
        std::size_t room = cur.size() >= static_cast<std::size_t>(characterLimit) ? 0 : characterLimit - cur.size();
        ins.resize(room);
    }
    if (ins.empty()) return;
    // The caret is a public field and may lie outside the text, so it is clamped before use as an
    // index.
    caret = std::clamp(caret, 0, static_cast<int>(cur.size()));
    cur.insert(static_cast<std::size_t>(caret), ins);
    caret += static_cast<int>(ins.size());
    text = utf8::encode(cur);
    fireChanged(*this);
}

void InputField::backspace() {
    if (!interactable) return;
    std::u32string cur = utf8::decode(text);
    if (selectionStart >= 0) {
        int a = std::clamp(std::min(selectionStart, caret), 0, static_cast<int>(cur.size()));
        int b = std::clamp(std::max(selectionStart, caret), 0, static_cast<int>(cur.size()));
        cur.erase(a, b - a);
        caret = a;
        selectionStart = -1;
    } else {
        caret = std::clamp(caret, 0, static_cast<int>(cur.size()));
        if (caret == 0) return;
        cur.erase(static_cast<std::size_t>(caret - 1), 1);
        --caret;
    }
    text = utf8::encode(cur);
    fireChanged(*this);
}

// Filters before cutting to the limit, so dropped characters don't count towards it. Unlike
// insert, it also works when the field is not interactable.
void InputField::setText(std::string t) {
    std::string v = filtered(*this, t);
    if (characterLimit > 0) {
        std::u32string cps = utf8::decode(v);
        if (cps.size() > static_cast<std::size_t>(characterLimit)) {
            cps.resize(characterLimit);
            v = utf8::encode(cps);
        }
    }
    if (v == text) return;
    text = std::move(v);
    caret = static_cast<int>(utf8::length(text));
    selectionStart = -1;
    fireChanged(*this);
}

void InputField::submit() {
    auto handlers = onSubmit;
    for (auto& f : handlers) f(text);
    // Runs after the onSubmit handlers, so onEndEdit follows them if the field still has focus.
    blur();
}

void Slider::setValue(float v) {
    // Clamping comes before the comparison: 1.4 on a 0 to 1 slider already at 1 changes nothing
    // and fires nothing.
    v = std::clamp(v, minValue, maxValue);
    if (v == value) return;
    value = v;
    node().markDirty();
    auto handlers = onValueChanged;
    for (auto& f : handlers) f(value);
}

void Toggle::set(bool on) {
    if (on == isOn) return;
    isOn = on;
    node().markDirty();
    auto handlers = onValueChanged;
    for (auto& f : handlers) f(isOn);
}

// What each kind's pixels depend on; the letter keeps two kinds with equal fields apart.

void Image::digest(ChangeDigest& d) const {
    d.add('i');
    d.add(color);
    // The picture counts by address and size; its pixels are not read.
    d.add(picture.get());
    if (picture) d.add(picture->width), d.add(picture->height);
    d.add(preserveAspect);
    d.add(cornerRadius);
}

void Text::digest(ChangeDigest& d) const {
    d.add('t');
    d.add(text);
    d.add(fontSize);
    d.add(color);
    d.add(align);
    d.add(valign);
    d.add(wrap);
    d.add(maxLines);
    d.add(bold);
    d.add(font);
}

void InputField::digest(ChangeDigest& d) const {
    d.add('f');
    d.add(text);
    d.add(placeholder);
    d.add(masked);
    d.add(fontSize);
    d.add(textColor);
    d.add(placeholderColor);
    d.add(focused());
    d.add(caret);
    d.add(selectionStart);
}

void Slider::digest(ChangeDigest& d) const {
    d.add('s');
    d.add(value), d.add(minValue), d.add(maxValue);
}

void Toggle::digest(ChangeDigest& d) const {
    d.add('g');
    d.add(isOn);
}

}  // namespace platform
