#pragma once
// An input field for long text: while it is not being edited the text is shown whole,
// wrapped in a scroll view; a tap on that view switches to the input field, and the end of
// editing switches back. The text itself lives here (`TextToDisplay`), so whoever reads the
// field reads it here, in either mode.
//
// Scene use: on the box that holds both views,
//   "behaviours": [{"class": "UIScrollableInputField", "fields": {"_inputFieldEditeMode": "field",
//     "_scrollView": "view", "_textViewMode": "view/content/text", "_scrollbar": "bar"}}]
// and a button on the view bound to "UIScrollableInputField.BeginEdit".
#include <string>

#include "platform/scene/behaviour.h"

namespace platform {
struct InputField;
struct Text;
}  // namespace platform

namespace platform::widgets {

class UIScrollableInputField : public Behaviour {
public:
    void bind(Binder& b) override;
    void awake() override;

    bool IsEdition() const { return edition_; }
    void setIsEdition(bool on);
    const std::string& TextToDisplay() const { return text_; }
    void setTextToDisplay(const std::string& text);

    // The read view was tapped: edit, with the keyboard up.
    void BeginEdit();

    Text* _textViewMode = nullptr;
    InputField* _inputFieldEditeMode = nullptr;
    Node* _scrollView = nullptr;
    Node* _scrollbar = nullptr;
    // Optional: the field's name, shown in read mode while there is no text.
    Node* _placeholder = nullptr;

private:
    void putInInput(const std::string& text);
    void showReadView();

    bool edition_ = false;
    bool writing_ = false;  // the input's change comes from here, not from typing
    std::string text_;
};

}  // namespace platform::widgets
