/*
 * Changes the customer's password, from the field checks to the stored copy. confirmbutton starts
 * fieldregister, which compares the form with the preference "password", posts the profile with
 * the new password, and on "200" replaces that preference and shows confirmEdit. update clears the
 * marks during editing, and DismissNewPass puts the window back to its initial state. The
 * preference is both the reference for the current password and the result of a success, so here
 * it changes only once the shop has accepted.
 */
#include "account/changepass.h"

#include "account/account_flows.h"
#include "account/form_rules.h"
#include "account/form_ui.h"
#include "account/messages.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

void changepass::bind(platform::Binder& b) {
    b.field("newPassWindow", newPassWindow);
    b.field("currentpassword", currentpassword);
    b.field("newpassword", newpassword);
    b.field("confirmpassword", confirmpassword);
    b.field("errorCurrent", errorCurrent);
    b.field("errorNew", errorNew);
    b.field("errorConfirm", errorConfirm);
    b.field("inValidCurrent", inValidCurrent);
    b.field("inValidNew", inValidNew);
    b.field("inValidConfirm", inValidConfirm);
    b.field("panelError", panelError);
    b.field("confirmEdit", confirmEdit);
    b.field("loading", loading);
    b.field("hidenCurrent", hidenCurrent);
    b.field("unhidenCurrent", unhidenCurrent);
    b.field("hidenNew", hidenNew);
    b.field("unhidenNew", unhidenNew);
    b.field("hidenConfirm", hidenConfirm);
    b.field("unhidenConfirm", unhidenConfirm);

    b.action("confirmbutton", [this] { confirmbutton(); });
    b.action("DismissNewPass", [this] { DismissNewPass(); });
    b.action("hideornotCurrent", [this] { hideornotCurrent(); });
    b.action("hideornotNew", [this] { hideornotNew(); });
    b.action("hideornotConfirm", [this] { hideornotConfirm(); });
}

void changepass::start() {
    chainDone(currentpassword, newpassword);
    chainDone(newpassword, confirmpassword);
}

void changepass::hideMarks() {
    hide({errorCurrent, errorNew, errorConfirm, inValidCurrent, inValidNew, inValidConfirm});
}

void changepass::update() {
    if (editing({currentpassword, newpassword, confirmpassword})) hideMarks();
}

void changepass::confirmbutton() { startTask("fieldregister", fieldregister()); }

void changepass::hideornotCurrent() { togglePassword(currentpassword, hidenCurrent, unhidenCurrent); }
void changepass::hideornotNew() { togglePassword(newpassword, hidenNew, unhidenNew); }
void changepass::hideornotConfirm() { togglePassword(confirmpassword, hidenConfirm, unhidenConfirm); }

// Hides confirmEdit along with the window, so the success message of one change is not still
// showing at the next opening. The texts, the masks and the marks are reset for the same reason.
void changepass::DismissNewPass() {
    hide({newPassWindow, confirmEdit});
    setText(currentpassword, "");
    setText(newpassword, "");
    setText(confirmpassword, "");
    // A password left readable is masked again for the next opening.
    maskPassword(currentpassword, hidenCurrent, unhidenCurrent);
    maskPassword(newpassword, hidenNew, unhidenNew);
    maskPassword(confirmpassword, hidenConfirm, unhidenConfirm);
    hideMarks();
}

platform::Task changepass::fieldregister() {
    // These are copies, not references, because the task outlives the tap: the fields can be
    // edited or emptied by DismissNewPass while the shop answers, and N must still be the password
    // that was sent.
    const std::string C = textOf(currentpassword), N = textOf(newpassword), K = textOf(confirmpassword);
    const std::size_t c = chars(currentpassword), n = chars(newpassword), k = chars(confirmpassword);
    const std::string S = prefs().getString("password");
    // Emptiness comes before length, and length before comparison, so each field gets its most
    // specific answer. The current password is checked against the stored one without a request.
    // With S and C both "abcde", N and K "abcd" stop at n <= 4, N "fghij" with K "fghik" stops at
    // K != N, and N and K "abcde" reach the last row.
    const FormRule rules[] = {
        {C.empty() && N.empty() && K.empty(), {errorCurrent, errorNew, errorConfirm}, msg::kFillAll},
        {C.empty(), {errorCurrent}, msg::kEnterCurrent},
        {c <= 4, {errorCurrent, inValidCurrent}},
        {N.empty(), {errorNew}, msg::kEnterNew},
        {n <= 4, {errorNew, inValidNew}},
        {K.empty(), {errorConfirm}, msg::kEnterNewAgain},
        {k <= 4, {errorConfirm, inValidConfirm}},
        {C != S, {errorCurrent}, msg::kCurrentWrong},
        {K != N, {errorConfirm, inValidConfirm}},
        {N == S, {errorNew}, msg::kNewEqualsCurrent},
    };
    if (!formPasses(rules, panelError)) co_return;

    setShown(loading, true);
    hide({errorCurrent, errorNew, errorConfirm});
    auto& p = prefs();
    // Only the two passwords come from the form; the rest is read from the preferences, with the
    // saved "username" sent as "newphone".
    FormFields fields{{"email", p.getString("email")},       {"fname", p.getString("fname")},
                      {"lname", p.getString("lname")},       {"newphone", p.getString("username")},
                      {"reg_id", p.getString("regid")},      {"password", N},
                      {"user_id", p.getString("userid")},
                      // The proof the shop asks for; a shop that does not know the field ignores it.
                      {"current_password", C}};
    // This endpoint's path has no leading slash of its own.
    ServerReply reply = co_await ServerRequest(*this, "register", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    if (!data) {
        requestFailed(loading, panelError);
        co_return;
    }
    // Placed before the status check so that the indicator goes for acceptance and refusal alike;
    // the unreadable reply above has it hidden by requestFailed.
    setShown(loading, false);
    if (data->status != "200") {
        showMessage(panelError, msg::kRequestFailedRetry);
        co_return;
    }
    // Keeps the preference in step with the shop: the next change compares against it, and
    // rememberlogin sends it to "/login".
    p.setString("password", N);
    showMessage(confirmEdit, msg::kPasswordChanged);
}

}  // namespace shop
