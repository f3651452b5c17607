/*
 * Walks a form's rows in order and turns the first failing one into visible marks and a message.
 */
#include "account/form_rules.h"

#include "account/form_ui.h"

namespace shop::account {

// The result points into `rules`, so it is valid only as long as the caller's rows are.
const FormRule* firstFailing(std::span<const FormRule> rules) {
    for (const FormRule& r : rules)
        if (r.fails) return &r;
    return nullptr;
}

bool formPasses(std::span<const FormRule> rules, platform::Node* messagePanel) {
    const FormRule* failed = firstFailing(rules);
    if (!failed) return true;
    for (platform::Node* mark : failed->marks) setShown(mark, true);
    if (failed->message) showMessage(messagePanel, failed->message);
    return false;
}

}  // namespace shop::account
