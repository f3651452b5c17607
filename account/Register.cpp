/*
 * Takes a new customer from a phone number to a logged-in account in three requests. NewRegister
 * has sendSmsCode request the code, keep the reply's value as "verifynumber" and swap
 * registerPanel for phoneverify. fieldregister later checks the completion form, posts "/register"
 * with that preference as its token, and on "200" starts postlogin. The steps share the input
 * fields, the preferences and SmsCodeCheck, so the number field must keep its text until the login
 * is sent.
 */
#include "account/Register.h"

#include "account/Login.h"
#include "account/account_flows.h"
#include "account/forgot.h"
#include "account/form_rules.h"
#include "account/form_ui.h"
#include "account/messages.h"
#include "account/profile_keys.h"
#include "account/sms_countdown.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

void Register::bind(platform::Binder& b) {
    b.field("register", registerPanel);
    b.field("phoneverify", phoneverify);
    b.field("phonenumber", phonenumber);
    b.field("phoneinputfield", phoneinputfield);
    b.field("firstname", firstname);
    b.field("passwordfielde", passwordfielde);
    b.field("completpasswordfield", completpasswordfield);
    b.field("contentscroll", contentscroll);
    b.field("errorusername", errorusername);
    b.field("errorname", errorname);
    b.field("errorpassword", errorpassword);
    b.field("errorcompletepassword", errorcompletepassword);
    b.field("inValidName", inValidName);
    b.field("inValidPass", inValidPass);
    b.field("inValidPhone", inValidPhone);
    b.field("errorField", errorField);
    b.field("loading", loading);
    b.field("script", script);

    b.action("postphone", [this] { postphone(); });
    b.action("postregister", [this] { postregister(); });
}

void Register::start() {
    prefs().setInt("arcoreint", 0);
    chainDone(firstname, passwordfielde);
    chainDone(passwordfielde, completpasswordfield);
}

void Register::update() {
    // One edit clears the marks of both forms, since the number form and the completion form share
    // this behaviour.
    if (editing({phoneinputfield, firstname, passwordfielde, completpasswordfield}))
        hide({errorusername, errorpassword, errorname, errorcompletepassword, inValidName, inValidPass, inValidPhone});
    if (contentscroll) {
        // Screen coordinates grow downwards, so rising is a negative offset.
        platform::Vec2 want{0, editing({completpasswordfield}) ? -kLift : 0.f};
        // Comparing first means markDirty runs only when the offset changes, not on every update
        // while the field is edited. With kLift = 250 the target is y = -250 during editing and 0
        // otherwise.
        if (!(contentscroll->rect.anchoredPosition == want)) {
            contentscroll->rect.anchoredPosition = want;
            contentscroll->markDirty();
        }
    }
}

void Register::postphone() {
    // The shared countdown state is reset before the task starts, so the new request does not
    // begin with an old kills value.
    app().state().get<SmsCountdown>().kills = 0;
    startTask("NewRegister", NewRegister());
}

void Register::postregister() { startTask("fieldregister", fieldregister()); }

// Supplies only what is particular to registration; sendSmsCode does the work. A status missing
// from refusals still gets an answer there, through requestFailed.
platform::Task Register::NewRegister() {
    return sendSmsCode(*this, {.type = "0",
                               .phoneKey = "phone",
                               .number = phoneinputfield,
                               .errorMark = errorusername,
                               .invalidMark = inValidPhone,
                               .messagePanel = errorField,
                               .loading = loading,
                               .numberPanel = registerPanel,
                               .codePanel = phoneverify,
                               .codePanelNumber = phonenumber,
                               .refusals = {{"404", msg::kAlreadyRegistered}, {"400", msg::kTooManyCodes}}});
}

platform::Task Register::fieldregister() {
    const std::size_t N = chars(firstname), P = chars(passwordfielde);
    const std::string& password = textOf(passwordfielde);
    const std::string& C = textOf(completpasswordfield);
    // Empty checks stand before length checks because an empty name also satisfies N <= 2. The
    // repeat is compared last, once the password itself is long enough. N = 3 and P = 5 are the
    // shortest that pass; with those and a C that differs in one letter, only the final row holds.
    const FormRule rules[] = {
        {N == 0 && P == 0 && C.empty(), {errorname, errorpassword, errorcompletepassword}, msg::kFillAll},
        {N == 0, {errorname}, msg::kEnterName},
        {N <= 2, {errorname, inValidName}},
        {P == 0, {errorpassword}, msg::kEnterPassword},
        {P <= 4, {errorpassword, inValidPass}},
        {C.empty(), {errorcompletepassword}, msg::kEnterPasswordAgain},
        {C != password, {errorcompletepassword}, msg::kRepeatDiffers},
    };
    if (!formPasses(rules, errorField)) co_return;

    setShown(loading, true);
    FormFields fields{{"phone", textOf(phoneinputfield)},
                      {"email", ""},
                      {"fname", textOf(firstname)},
                      {"lname", ""},
                      {"reg_id", app().settings().get("regIdPlaceholder")},
                      {"password", password},
                      {"address", ""},
                      {"postal", ""},
                      {"state_ID", ""},
                      {"citys_ID", ""},
                      {"token", prefs().getString("verifynumber")}};
    ServerReply reply = co_await ServerRequest(*this, "/register", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) {
        requestFailed(loading, errorField);
        co_return;
    }
    if (data->status != "200") {
        co_await platform::seconds(0.5);
        auto* codeScreen = script ? script->get<forgot>() : nullptr;
        // A "403" goes to the code screen only if the shop checks the code itself, which
        // sendSmsCode records in byShop when its reply carries no code. In the other cases it
        // falls through to the general refusal below, like the remaining statuses.
        if (data->status == "403" && codeScreen && app().state().get<SmsCodeCheck>().byShop) {
            codeScreen->registrationCodeRefused();
            co_return;
        }
        setShown(loading, false);
        show({errorpassword, errorcompletepassword, errorname});
        showMessage(errorField, msg::kRequestFailedRetry);
        co_return;
    }
    // Chained: the login goes out only once the account exists.
    startTask("postlogin", postlogin());
}

// Uses the number and password fields of the registration, not those of the login form. With
// settle at 0.5 the loading panel stays up for half a second after the shop accepts, and only then
// does complete run.
platform::Task Register::postlogin() {
    return logIn(*this, {.phone = textOf(phoneinputfield),
                         .password = textOf(passwordfielde),
                         .loading = loading,
                         .messagePanel = errorField,
                         .refusedMarks = {errorusername, errorpassword},
                         .refusedMessage = msg::kRequestFailedRetry,
                         .settle = 0.5f,
                         .complete = [this] {
                             // Login is looked up when the callback runs. If the script node or
                             // the component is absent, the credentials are stored all the same,
                             // but "main" is not reopened from here.
                             if (auto* login = script ? script->get<Login>() : nullptr) login->LoadingLogin();
                         }});
}

}  // namespace shop
