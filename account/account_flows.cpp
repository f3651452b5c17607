/*
 * Carries out the code request and the login for the account controllers, which differ only in the
 * fields, panels and messages they pass in. Each flow posts, sorts the reply into unreachable,
 * unreadable, refused or accepted, and writes preferences only for an accepted one. Refusals wait
 * half a second before the loading panel goes.
 */
#include "account/account_flows.h"

#include "account/form_ui.h"
#include "account/messages.h"
#include "account/profile_keys.h"
#include "account/sms_countdown.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/behaviour.h"
#include "platform/store/pref_store.h"

namespace shop::account {

// The co_return is what makes this a coroutine, so a plain function such as Login::postlogin has a
// Task to return.
platform::Task nothingToDo() { co_return; }

void requestFailed(platform::Node* loading, platform::Node* messagePanel) {
    setShown(loading, false);
    showMessage(messagePanel, msg::kRequestFailedRetry);
}

// send is taken by value and so lives in the coroutine frame across each co_await; owner is a
// reference and must outlive the task.
platform::Task sendSmsCode(platform::Behaviour& owner, SmsCodeSend send) {
    if (!mobileNumberPasses(send.number, send.errorMark, send.invalidMark, send.messagePanel)) co_return;

    setShown(send.loading, true);
    const std::string phone = textOf(send.number);
    FormFields fields{{"phone", phone}, {"type", send.type}};
    ServerReply reply = co_await ServerRequest(owner, "/sendsms", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData3::CreateFromJSON(reply.body);
    if (!data) {
        requestFailed(send.loading, send.messagePanel);
        co_return;
    }
    if (data->status == "200") {
        owner.prefs().setString(send.phoneKey, phone);
        owner.prefs().setString("verifynumber", data->data);
        // No code in the reply: the shop checks what the customer types.
        owner.app().state().get<SmsCodeCheck>() = {.byShop = data->data.empty()};
        setText(send.codePanelNumber, phone);
        co_await platform::seconds(0.5);
        hide({send.loading, send.numberPanel});
        setShown(send.codePanel, true);
        co_return;
    }
    // The first matching status ends the flow. For registration, "404" shows kAlreadyRegistered,
    // while "500" matches nothing and reaches requestFailed.
    for (auto& [status, message] : send.refusals)
        if (data->status == status) {
            co_await platform::seconds(0.5);
            setShown(send.loading, false);
            showMessage(send.messagePanel, message);
            co_return;
        }
    // A status this flow does not list: answered like the listed refusals, after the same pause.
    co_await platform::seconds(0.5);
    requestFailed(send.loading, send.messagePanel);
}

platform::Task logIn(platform::Behaviour& owner, LoginAttempt a) {
    FormFields fields{{"phone", a.phone}, {"password", a.password}};
    ServerReply reply = co_await ServerRequest(owner, "/login", fields);
    if (!reply.reachable) {
        setShown(a.offlineNotice, true);
        co_return;
    }
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) {
        requestFailed(a.loading, a.messagePanel);
        co_return;
    }
    if (data->status != "200") {
        co_await platform::seconds(0.5);
        setShown(a.loading, false);
        for (platform::Node* mark : a.refusedMarks) setShown(mark, true);
        showMessage(a.messagePanel, a.refusedMessage);
        co_return;
    }
    auto& p = owner.prefs();
    // Everything is stored before complete runs, because Login::LoadingLogin reopens "main", where
    // rememberlogin reads the saved password.
    writeLoginProfile(p, data->data, ProfileIds::Written);
    // The values the server accepted, even if the fields were edited while it answered.
    p.setString("phone", a.phone);
    p.setString("password", a.password);
    if (a.settle > 0) co_await platform::seconds(a.settle);
    setShown(a.loading, false);
    // The check matters: calling an empty std::function throws.
    if (a.complete) a.complete();
}

}  // namespace shop::account
