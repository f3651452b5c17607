#include "account/Register.h"

#include "account/Login.h"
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
    if (editing({phoneinputfield, firstname, passwordfielde, completpasswordfield}))
        hide({errorusername, errorpassword, errorname, errorcompletepassword, inValidName, inValidPass, inValidPhone});
    if (contentscroll) {
        // Screen coordinates grow downwards, so rising is a negative offset.
        platform::Vec2 want{0, editing({completpasswordfield}) ? -kLift : 0.f};
        if (!(contentscroll->rect.anchoredPosition == want)) {
            contentscroll->rect.anchoredPosition = want;
            contentscroll->markDirty();
        }
    }
}

void Register::postphone() {
    app().state().get<SmsCountdown>().kills = 0;
    startTask("NewRegister", NewRegister());
}

void Register::postregister() { startTask("fieldregister", fieldregister()); }

platform::Task Register::NewRegister() {
    if (!mobileNumberPasses(phoneinputfield, errorusername, inValidPhone, errorField)) co_return;

    setShown(loading, true);
    const std::string phone = textOf(phoneinputfield);
    FormFields fields{{"phone", phone}, {"type", "0"}};
    ServerReply reply = co_await ServerRequest(*this, "/sendsms", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData3::CreateFromJSON(reply.body);
    if (!data) co_return;
    if (data->status == "200") {
        prefs().setString("phone", phone);
        prefs().setString("verifynumber", data->data);
        setText(phonenumber, phone);
        co_await platform::seconds(0.5);
        hide({loading, registerPanel});
        setShown(phoneverify, true);
    } else if (data->status == "404") {
        co_await platform::seconds(0.5);
        setShown(loading, false);
        showMessage(errorField, msg::kAlreadyRegistered);
    } else if (data->status == "400") {
        co_await platform::seconds(0.5);
        setShown(loading, false);
        showMessage(errorField, msg::kTooManyCodes);
    }
}

platform::Task Register::fieldregister() {
    const std::size_t N = chars(firstname), P = chars(passwordfielde);
    const std::string& password = textOf(passwordfielde);
    const std::string& C = textOf(completpasswordfield);
    if (!(N >= 3 && P >= 5 && C == password)) {
        if (N == 0 && P == 0 && C.empty()) {
            show({errorname, errorpassword, errorcompletepassword});
            showMessage(errorField, msg::kFillAll);
        } else if (N == 0) {
            setShown(errorname, true);
            showMessage(errorField, msg::kEnterName);
        } else if (N <= 2) {
            show({errorname, inValidName});
        } else if (P == 0) {
            setShown(errorpassword, true);
            showMessage(errorField, msg::kEnterPassword);
        } else if (P <= 4) {
            show({errorpassword, inValidPass});
        } else if (C.empty()) {
            setShown(errorcompletepassword, true);
            showMessage(errorField, msg::kEnterPasswordAgain);
        } else {
            setShown(errorcompletepassword, true);
            showMessage(errorField, msg::kRepeatDiffers);
        }
        co_return;
    }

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
    if (!data) co_return;
    if (data->status != "200") {
        co_await platform::seconds(0.5);
        setShown(loading, false);
        show({errorpassword, errorcompletepassword, errorname});
        showMessage(errorField, msg::kRequestFailedRetry);
        co_return;
    }
    // Chained: the login goes out only once the account exists.
    startTask("postlogin", postlogin());
}

platform::Task Register::postlogin() {
    const std::string phone = textOf(phoneinputfield), password = textOf(passwordfielde);
    FormFields fields{{"phone", phone}, {"password", password}};
    ServerReply reply = co_await ServerRequest(*this, "/login", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) co_return;
    if (data->status != "200") {
        co_await platform::seconds(0.5);
        setShown(loading, false);
        show({errorusername, errorpassword});
        showMessage(errorField, msg::kRequestFailedRetry);
        co_return;
    }
    writeLoginProfile(prefs(), data->data, ProfileIds::Written);
    prefs().setString("phone", phone);
    prefs().setString("password", password);
    co_await platform::seconds(0.5);
    setShown(loading, false);
    if (auto* login = script ? script->get<Login>() : nullptr) login->LoadingLogin();
}

}  // namespace shop
