#pragma once
// Small operations every account form repeats: lengths as the customer counts them,
// the message panel, keyboard chaining. Null-safe showing and hiding is core/nodes.h.
#include <cstddef>
#include <initializer_list>
#include <string>

#include "core/nodes.h"

namespace platform {
class Node;
struct InputField;
struct Text;
struct Button;
}  // namespace platform

namespace shop::account {

// Characters (code points) in the field's text; 0 for a missing field.
std::size_t chars(const platform::InputField* f);
const std::string& textOf(const platform::InputField* f);
bool editing(std::initializer_list<const platform::InputField*> fields);

void setText(platform::Text* t, const std::string& text);
void setText(platform::InputField* f, const std::string& text);
// The text of a node's first Text, by position ("0/1"), or null.
platform::Text* textAt(platform::Node* n, const char* positions);

// A message panel: its element 0 holds the text as element 1 and the button as element 2.
void showMessage(platform::Node* panel, const std::string& message);
platform::Button* messageButton(platform::Node* panel);

// The keyboard's Done in `from` moves the input focus to `to`.
void chainDone(platform::InputField* from, platform::InputField* to);

void setInteractable(platform::Button* b, bool on);

// The mobile-number rows shared by the registration and recovery number forms: empty
// marks the field and says so, ten digits or fewer marks it as invalid, more than eleven
// is refused without a word. True when the number may be sent.
bool mobileNumberPasses(const platform::InputField* field, platform::Node* errorMark, platform::Node* invalidMark,
                        platform::Node* messagePanel);

// Flips masking of a password field; the renderer redraws it.
void setMasked(platform::InputField* f, bool masked);

// One eye button: a masked field shows the first control, a plain one the second.
void togglePassword(platform::InputField* field, platform::Node* first, platform::Node* second);
// The field masked again with its first control shown, as the form opens.
void maskPassword(platform::InputField* field, platform::Node* first, platform::Node* second);

}  // namespace shop::account
