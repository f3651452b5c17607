/*
 * Reads and changes the widgets of the account forms, treating a null field, panel or button as
 * nothing to do, so a screen with unbound members still runs. The number check builds rule rows
 * and leaves the marks and message to formPasses(). The password helpers keep a field's masking
 * and its pair of eye controls in step.
 */
#include "account/form_ui.h"

#include "account/form_rules.h"

#include "account/messages.h"

#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/util/utf8.h"

namespace shop::account {

std::size_t chars(const platform::InputField* f) { return f ? platform::utf8::length(f->text) : 0; }

// The static string gives a missing field something to refer to after the call returns.
const std::string& textOf(const platform::InputField* f) {
    static const std::string empty;
    return f ? f->text : empty;
}

bool editing(std::initializer_list<const platform::InputField*> fields) {
    for (auto* f : fields)
        if (f && f->focused()) return true;
    return false;
}




void setText(platform::Text* t, const std::string& text) {
    if (t) t->set(text);
}

void setText(platform::InputField* f, const std::string& text) {
    if (f) f->setText(text);
}

platform::Text* textAt(platform::Node* n, const char* positions) {
    if (!n) return nullptr;
    platform::Node* at = n->at(positions);
    return at ? at->get<platform::Text>() : nullptr;
}

void showMessage(platform::Node* panel, const std::string& message) {
    if (!panel) return;
    panel->setActive(true);
    setText(textAt(panel, "0/1"), message);
}

platform::Button* messageButton(platform::Node* panel) {
    platform::Node* b = panel ? panel->at("0/2") : nullptr;
    return b ? b->get<platform::Button>() : nullptr;
}

// The handler keeps the raw `to` pointer, so `to` must live as long as `from` can submit. Each
// call appends another handler.
void chainDone(platform::InputField* from, platform::InputField* to) {
    if (!from || !to) return;
    from->onSubmit.push_back([to](const std::string&) { to->focus(); });
}

// Returning early on an unchanged state avoids marking the node dirty, so this can be called
// repeatedly at little cost.
void setInteractable(platform::Button* b, bool on) {
    if (!b || b->interactable == on) return;
    b->interactable = on;
    b->node().markDirty();
}

void setMasked(platform::InputField* f, bool masked) {
    if (!f || f->masked == masked) return;
    f->masked = masked;
    f->node().markDirty();
}

// The empty row must come first, because a length of 0 also satisfies <= 10. Ten characters show
// both marks, eleven pass, and twelve reach the last row, which refuses with neither mark nor
// message.
bool mobileNumberPasses(const platform::InputField* field, platform::Node* errorMark, platform::Node* invalidMark,
                        platform::Node* messagePanel) {
    const std::size_t length = chars(field);
    const FormRule rules[] = {
        {length == 0, {errorMark}, msg::kEnterNumberFirst},
        {length <= 10, {errorMark, invalidMark}},
        {length > 11, {}},
    };
    return formPasses(rules, messagePanel);
}

// Which way to flip is read from field->masked, not from the controls, and the field gets the
// focus either way.
void togglePassword(platform::InputField* field, platform::Node* first, platform::Node* second) {
    if (!field) return;
    if (field->masked) {
        field->focus();
        setShown(first, false);
        setShown(second, true);
        setMasked(field, false);
    } else {
        setShown(first, true);
        setShown(second, false);
        field->focus();
        setMasked(field, true);
    }
}

// Unlike togglePassword(), this gives the same result however often it is called and does not move
// the focus.
void maskPassword(platform::InputField* field, platform::Node* first, platform::Node* second) {
    setShown(first, true);
    setShown(second, false);
    setMasked(field, true);
}

}  // namespace shop::account
