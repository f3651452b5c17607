/*
 * Logs a customer in from two sides: with a typed number and password, or with credentials kept in
 * the preferences. The button path runs postloginbtn, postlogin and the shared logIn flow, then
 * LoadingLogin, which reopens "main". The saved path begins in start, where rememberlogin posts
 * "/login" itself and ends in showAccount without a change of scene. Both record success as "true"
 * under the preference "login" and share the network panel. The eye toggles and the
 * forgotten-password choice work on their own.
 */
#include "account/Login.h"

#include "account/account_flows.h"
#include "account/form_rules.h"
#include "account/form_ui.h"
#include "account/messages.h"
#include "account/profile_keys.h"
#include "account/update.h"
#include "core/api/cart.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

void Login::bind(platform::Binder& b) {
    b.field("phoneinputfield", phoneinputfield);
    b.field("passwordfield", passwordfield);
    b.field("phoneinputfieldregister", phoneinputfieldregister);
    b.field("firstname", firstname);
    b.field("passwordfielde", passwordfielde);
    b.field("completpasswordfield", completpasswordfield);
    b.field("newpassword", newpassword);
    b.field("newpasswordconfirm", newpasswordconfirm);
    b.field("newPassField", newPassField);
    b.field("confirmNewPassField", confirmNewPassField);
    b.field("completePassField", completePassField);
    b.field("completeConfirmPassField", completeConfirmPassField);
    b.field("hidenLogin", hidenLogin);
    b.field("unhidenLogin", unhidenLogin);
    b.field("hidenNewPass", hidenNewPass);
    b.field("unhidenNewPass", unhidenNewPass);
    b.field("hidenConfirmNewPass", hidenConfirmNewPass);
    b.field("unhidenConfirmNewPass", unhidenConfirmNewPass);
    b.field("hidenCompletePass", hidenCompletePass);
    b.field("unhidenCompletePass", unhidenCompletePass);
    b.field("hidenCompleteConfirmPass", hidenCompleteConfirmPass);
    b.field("unhidenCompleteConfirmPass", unhidenCompleteConfirmPass);
    b.field("errorusername", errorusername);
    b.field("errorpassword", errorpassword);
    b.field("errorField", errorField);
    b.field("panelinternet", panelinternet);
    b.field("loading", loading);
    b.field("LoginRegister", LoginRegister);
    b.field("Account", Account);
    b.field("script", script);

    b.action("postloginbtn", [this] { postloginbtn(); });
    b.action("hideornotLogin", [this] { hideornotLogin(); });
    b.action("hideornotNewPass", [this] { hideornotNewPass(); });
    b.action("hideornotConfirmNewPass", [this] { hideornotConfirmNewPass(); });
    b.action("hideornotCompletePass", [this] { hideornotCompletePass(); });
    b.action("hideornotCompleteConfirmPass", [this] { hideornotCompleteConfirmPass(); });
    b.action("hiddenoronhidden", [this] { hiddenoronhidden(); });
    b.action("forgotpass", [this] { forgotpass(); });
    b.action("startregister", [this] { startregister(); });
    b.action("callagain", [this] { callagain(); });
    b.action("LoadingLogin", [this] { LoadingLogin(); });
}

void Login::start() {
    chainDone(phoneinputfield, passwordfield);
    startTask("rememberlogin", rememberlogin());
}

// Editing one of the listed fields clears both login marks, so a refusal does not linger while the
// customer corrects it. The list reaches beyond the login form to the registration and
// new-password fields bound here.
void Login::update() {
    if (editing({phoneinputfield, passwordfield, phoneinputfieldregister, firstname, passwordfielde,
                 completpasswordfield, newpassword, newpasswordconfirm}))
        hide({errorusername, errorpassword});
}

void Login::postloginbtn() {
    prefs().setString("firsttime", "2");
    startTask("postlogin", postlogin());
}

void Login::hideornotLogin() { togglePassword(passwordfield, hidenLogin, unhidenLogin); }
void Login::hideornotNewPass() { togglePassword(newPassField, hidenNewPass, unhidenNewPass); }
void Login::hideornotConfirmNewPass() {
    togglePassword(confirmNewPassField, hidenConfirmNewPass, unhidenConfirmNewPass);
}
void Login::hideornotCompletePass() { togglePassword(completePassField, hidenCompletePass, unhidenCompletePass); }
void Login::hideornotCompleteConfirmPass() {
    togglePassword(completeConfirmPassField, hidenCompleteConfirmPass, unhidenCompleteConfirmPass);
}

// Flips the mask without touching hidenLogin or unhidenLogin, unlike hideornotLogin, and returns
// focus so typing can go on. The null check must come first because masked is read straight
// through the pointer.
void Login::hiddenoronhidden() {
    if (!passwordfield) return;
    setMasked(passwordfield, !passwordfield->masked);
    passwordfield->focus();
}

void Login::forgotpass() { prefs().setString("forgotpass", "true"); }
void Login::startregister() { prefs().setString("forgotpass", "false"); }

// Closes the panel and reopens it only if the network is still unreachable; no request is repeated
// here.
void Login::callagain() {
    setShown(panelinternet, false);
    if (!app().network().reachable()) setShown(panelinternet, true);
}

// Runs as the complete callback of logIn, for this class and for Register, so the profile and
// credentials are already stored. The "login" flag must be set before "main" opens, and the fields
// are emptied so the typed password does not stay in the form.
void Login::LoadingLogin() {
    prefs().setString("login", "true");
    setShown(LoginRegister, false);
    setShown(Account, true);
    setText(phoneinputfield, "");
    setText(passwordfield, "");
    setShown(loading, false);
    app().scenes().open("main");
}

void Login::showAccount() {
    setShown(LoginRegister, false);
    setShown(Account, true);
}

platform::Task Login::postlogin() {
    // This method is no coroutine: it reads and checks the fields at once and returns either an
    // empty task or the one from logIn. The attempt holds copies of the texts, so later edits do
    // not change what is sent.
    const std::size_t L = chars(phoneinputfield), P = chars(passwordfield);
    // Rows overlap, so their order matters: an empty number also satisfies L <= 10, and its own
    // message has to come before the general one. L = 11 with P = 5 matches no row and passes; L =
    // 10 with P = 5 meets the fourth row, and L = 12 with P = 5 the last.
    const FormRule rules[] = {
        {L == 0 && P == 0, {errorusername, errorpassword}, msg::kEnterNumberAndPassword},
        {L == 0, {errorusername}, msg::kEnterNumber},
        {P == 0, {errorpassword}, msg::kEnterPassword},
        {L <= 10 || P <= 4, {errorusername, errorpassword}, msg::kWrongNumberOrPassword},
        {L > 11, {}},
    };
    if (!formPasses(rules, errorField)) return nothingToDo();
    setShown(loading, true);
    return logIn(*this, {.phone = textOf(phoneinputfield),
                         .password = textOf(passwordfield),
                         .loading = loading,
                         .messagePanel = errorField,
                         .refusedMarks = {errorusername, errorpassword},
                         .refusedMessage = msg::kWrongNumberOrPassword,
                         .offlineNotice = panelinternet,
                         .complete = [this] { LoadingLogin(); }});
}

// Works without a loading panel or a refusal message: a missing username, an unreadable body or a
// status other than "200" simply ends the task and leaves the login form in place.
platform::Task Login::rememberlogin() {
    if (!app().network().reachable()) setShown(panelinternet, true);
    const std::string username = prefs().getString("username");
    if (username.empty()) co_return;
    FormFields fields{{"phone", username}, {"password", prefs().getString("password")}};
    ServerReply reply = co_await ServerRequest(*this, "/login", fields);
    if (!reply.reachable) {
        setShown(panelinternet, true);
        co_return;
    }
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    prefs().setString("phone", textOf(phoneinputfield));
    writeLoginProfile(prefs(), data->data, ProfileIds::Skipped);
    prefs().setString("login", "true");
    if (script) {
        if (auto* u = script->get<shop::update>()) u->UpdateInformation();
        if (auto* c = script->get<CartApi>()) c->countbagvoid();
    }
    // LoadingLogin would be wrong here: it opens "main", whose start runs the remembered login, so
    // the two would call each other without end.
    showAccount();
}

}  // namespace shop
