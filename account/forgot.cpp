// `forgot`: bindings, start and frame steps, and the password recovery flow. The SMS
// code screen itself is in sms_screen.cpp.
#include "account/forgot.h"

#include "account/Login.h"
#include "account/Register.h"
#include "account/account_flows.h"
#include "account/form_rules.h"
#include "account/form_ui.h"
#include "account/messages.h"
#include "account/sms_countdown.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

// The key and the member name may differ: "register" fills registerPanel, because `register` is a
// reserved word in C++ and cannot name a member.
void forgot::bind(platform::Binder& b) {
    b.field("forgotsms", forgotsms);
    b.field("smsfield", smsfield);
    b.field("trueobject", trueobject);
    b.field("falseobject", falseobject);
    b.field("resendbtn", resendbtn);
    b.field("resendtxt", resendtxt);
    b.field("startText", startText);
    b.field("register", registerPanel);
    b.field("resendtxtRegister", resendtxtRegister);
    b.field("startTextRegister", startTextRegister);
    b.field("forgotPassField", forgotPassField);
    b.field("resendtxtForgot", resendtxtForgot);
    b.field("startTextForgot", startTextForgot);
    b.field("complete", complete);
    b.field("newpass", newpass);
    b.field("loading", loading);
    b.field("phoneinputfield", phoneinputfield);
    b.field("phonenumber", phonenumber);
    b.field("newpasswordfield", newpasswordfield);
    b.field("newcompletepasswordfield", newcompletepasswordfield);
    b.field("errorusername", errorusername);
    b.field("inValidPhone", inValidPhone);
    b.field("errorpassword", errorpassword);
    b.field("errorcompletepassword", errorcompletepassword);
    b.field("errorField", errorField);
    b.field("script", script);

    // Each action captures `this`, so the callbacks may run only while this object lives.
    b.action("settrueregister", [this] { settrueregister(); });
    b.action("setfalseregister", [this] { setfalseregister(); });
    b.action("settrue", [this] { settrue(); });
    b.action("setfalse", [this] { setfalse(); });
    b.action("wrongNumber", [this] { wrongNumber(); });
    b.action("resend", [this] { resend(); });
    b.action("ForgotPass", [this] { ForgotPass(); });
    b.action("startnewpass", [this] { startnewpass(); });
}

// Puts the screen in its opening state: a full 120 seconds on the shared countdown, with the
// waiting text shown in place of the resend button. It also appends handlers to the input field
// and the message button, so a second call would add them twice.
void forgot::start() {
    app().time().timeScale = 1;
    countdown().timer = 120;
    timercheck = false;
    setShown(resendbtn, false);
    setShown(resendtxt, true);
    chainDone(newpasswordfield, newcompletepasswordfield);
    if (auto* ok = messageButton(errorField)) {
        // The same panel shows refusals and the success text, so its button acts only after
        // fieldregister() has set ackCompletesLogin_. The flag is cleared before the login starts;
        // a second press therefore does nothing.
        ok->onClick.push_back([this] {
            if (!ackCompletesLogin_) return;
            ackCompletesLogin_ = false;
            if (auto* login = script ? script->get<Login>() : nullptr) login->LoadingLogin();
        });
    }
}

// Runs the two waits independently, since the code screen and the wrong-number wait each have
// their own condition, then clears the form marks.
void forgot::update() {
    // The countdown moves with every frame's time, so it keeps the frames coming.
    if ((forgotsms && forgotsms->shown()) || wrongCheck) app().requestFrame();
    if (forgotsms && forgotsms->shown()) smsTick();
    if (wrongCheck) wrongNumberTick();
    // Marks set by a failed check stay until one of these fields has the focus, then go on the
    // next frame. The code field is not in the list, so typing a code leaves them alone.
    if (editing({phoneinputfield, newpasswordfield, newcompletepasswordfield}))
        hide({errorpassword, errorcompletepassword, errorusername, inValidPhone});
}

// Registration is tested first and wins if both flags are set; with neither set the press does
// nothing.
void forgot::resend() {
    if (registercheck) {
        if (auto* r = script ? script->get<Register>() : nullptr) r->postphone();
    } else if (forgotcheck) {
        ForgotPass();
    }
}

// Zeroing `kills` before the request makes the next countdown tick start again at 120, so a resend
// gets a full wait.
void forgot::ForgotPass() {
    countdown().kills = 0;
    startTask("forgotPass", forgotPass());
}

void forgot::startnewpass() { startTask("fieldregister", fieldregister()); }

platform::Task forgot::forgotPass() {
    // The phoneKey must stay "phonee", the key under which postlogin() and fieldregister() look up
    // the number. The refusals pair a reply code with its text: "400" for too many codes, "505"
    // for an unknown customer.
    return sendSmsCode(*this, {.type = "1",
                               .phoneKey = "phonee",
                               .number = phoneinputfield,
                               .errorMark = errorusername,
                               .invalidMark = inValidPhone,
                               .messagePanel = errorField,
                               .loading = loading,
                               .numberPanel = forgotPassField,
                               .codePanel = forgotsms,
                               .codePanelNumber = phonenumber,
                               .refusals = {{"400", msg::kTooManyCodes}, {"505", msg::kNoSuchCustomer}}});
}

// Logs in with the stored number and SMS code instead of a password, to fetch the customer's
// profile. An unreachable shop, an unreadable body or a status other than "200" ends it silently,
// with the stored profile untouched.
platform::Task forgot::postlogin() {
    FormFields fields{{"phone", prefs().getString("phonee")}, {"token", prefs().getString("verifynumber")}};
    ServerReply reply = co_await ServerRequest(*this, "/login", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    writeRecoveryProfile(data->data);
}

// These keys differ from those of writeLoginProfile(): "state_ID", "citys_ID" and "postal" here,
// "stateid", "cityid" and "code_posti" there. fieldregister() reads this set back, so a key
// renamed here must be renamed there too.
void forgot::writeRecoveryProfile(const platform::Data01& d) {
    auto& p = prefs();
    p.setString("fname", d.upro_fname);
    p.setString("lname", d.upro_lname);
    p.setString("state_ID", d.upro_state);
    p.setString("citys_ID", d.upro_city);
    p.setString("address", d.upro_address);
    p.setString("postal", d.code_posti);
    p.setString("email", d.uacc_email);
    p.setString("username", d.uacc_username);
    p.setString("userid", d.user_ID);
    p.setString("regid", d.upro_reg_id);
}

// Sets the new password by sending it to "/register" together with the number and the profile kept
// in the store. What postlogin() saved there is therefore what goes out with the password.
platform::Task forgot::fieldregister() {
    // Copies, not references: textOf() returns the field's own string, which may change while the
    // task is suspended at a co_await.
    const std::string A = textOf(newpasswordfield), B = textOf(newcompletepasswordfield);
    // A repeat that matches a password of four characters or fewer still reads "differ".
    const FormRule rules[] = {
        {A.empty() && B.empty(), {errorpassword, errorcompletepassword}, msg::kFillAll},
        {A.empty(), {errorpassword}, msg::kEnterNewPassword},
        {!B.empty() && (A != B || chars(newpasswordfield) <= 4), {errorpassword, errorcompletepassword},
         msg::kNewPasswordsDiffer},
        {B.empty(), {errorcompletepassword}, msg::kEnterNewPasswordAgain},
    };
    // "abcd" typed twice stops at the third row, as 4 <= 4, while "abcde" twice passes. With only
    // the repeat empty, the third row is skipped by its !B.empty() test and the fourth one asks
    // for the repeat.
    if (!formPasses(rules, errorField)) co_return;

    // Shown only once the rows have passed, so a form refused on the spot never displays it.
    setShown(loading, true);
    auto& p = prefs();
    FormFields fields{{"newphone", p.getString("phonee")},
                      {"email", ""},
                      {"fname", p.getString("fname")},
                      {"lname", p.getString("lname")},
                      {"reg_id", app().settings().get("regIdPlaceholder")},
                      {"password", A},
                      {"address", p.getString("address")},
                      {"postal", p.getString("postal")},
                      {"state_ID", p.getString("state_ID")},
                      {"citys_ID", p.getString("citys_ID")}};
    ServerReply reply = co_await ServerRequest(*this, "/register", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    // The record is null when the body cannot be read, so this test has to come before
    // data->status.
    if (!data) {
        requestFailed(loading, errorField);
        co_return;
    }
    if (data->status != "200") {
        // The loading sign stays up half a second longer and is hidden before the message appears;
        // the success path keeps the same order.
        co_await platform::seconds(0.5);
        setShown(loading, false);
        showMessage(errorField, msg::kRequestFailed);
        co_return;
    }
    const platform::Data01& d = data->data;
    // "state" and "city" are separate keys from the "state_ID" and "citys_ID" that the request
    // above was built from.
    p.setString("state", d.upro_state);
    p.setString("city", d.upro_city);
    p.setString("email", d.uacc_email);
    p.setString("username", d.uacc_username);
    p.setString("userid", d.user_ID);
    p.setString("regid", d.upro_reg_id);
    // Stores A, the text that was sent, even if the field has been edited since.
    p.setString("password", A);
    co_await platform::seconds(0.5);
    setShown(loading, false);
    showMessage(errorField, msg::kPasswordChanged);
    // Set on this path alone, so acknowledging a refusal does not start a login.
    ackCompletesLogin_ = true;
}

}  // namespace shop
