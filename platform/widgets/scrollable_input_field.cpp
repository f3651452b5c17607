/*
 * Holds one text and shows it in one of two views: a read view inside a scroll view, or an input
 * field while it is edited. setIsEdition does the switching, called from awake, BeginEdit, typing
 * or the end of editing. text_ is the single source for both views, so a switch fills one from it
 * and blanks the other. bind must have set the required pointers before awake uses them.
 */
#include "platform/widgets/scrollable_input_field.h"

#include <spdlog/spdlog.h>

#include "platform/scene/binder.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::widgets {

void UIScrollableInputField::bind(Binder& b) {
    b.field("_textViewMode", _textViewMode);
    b.field("_inputFieldEditeMode", _inputFieldEditeMode);
    b.field("_scrollView", _scrollView);
    b.field("_scrollbar", _scrollbar, Binder::Optional);
    b.field("_placeholder", _placeholder, Binder::Optional);
    b.action("BeginEdit", [this] { BeginEdit(); });
}

void UIScrollableInputField::awake() {
    // Typing (or a pasted text) is the new text at once; it is not logged.
    _inputFieldEditeMode->onValueChanged.push_back([this](const std::string& typed) {
        // putInInput also changes the input; taken for typing, its clearing on leaving edit mode
        // would wipe text_ and start editing again.
        if (writing_) return;
        text_ = typed;
        if (!edition_) setIsEdition(true);
    });
    _inputFieldEditeMode->onEndEdit.push_back([this](const std::string&) { setIsEdition(false); });
    setIsEdition(false);
}

void UIScrollableInputField::putInInput(const std::string& text) {
    writing_ = true;
    _inputFieldEditeMode->setText(text);
    writing_ = false;
}

void UIScrollableInputField::setIsEdition(bool on) {
    edition_ = on;
    if (on) {
        putInInput(text_);
        _textViewMode->set("");
        _inputFieldEditeMode->node().setActive(true);
        _scrollView->setActive(true);
        if (_scrollbar) _scrollbar->setActive(false);
        if (_placeholder) _placeholder->setActive(false);
    } else {
        putInInput("");
        _inputFieldEditeMode->node().setActive(false);
        showReadView();
    }
}

void UIScrollableInputField::setTextToDisplay(const std::string& text) {
    // An unchanged text is neither logged nor written to the view again.
    if (text == text_) return;
    text_ = text;
    spdlog::info("display: {}", text_);
    if (edition_) {
        putInInput(text_);
    } else {
        showReadView();
    }
}

void UIScrollableInputField::showReadView() {
    _textViewMode->set(text_);
    _scrollView->setActive(!text_.empty());
    if (_placeholder) _placeholder->setActive(text_.empty());
}

void UIScrollableInputField::BeginEdit() {
    setIsEdition(true);
    _inputFieldEditeMode->focus();
}

}  // namespace platform::widgets
