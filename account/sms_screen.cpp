// The SMS code screen of `forgot`: the shared countdown, the code check (on the phone, or
// by the shop when it keeps the code) and its delayed acceptance, and the wrong-number wait
// on the number forms.
#include "account/forgot.h"

#include "account/account_flows.h"
#include "account/form_ui.h"
#include "account/sms_countdown.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

SmsCountdown& forgot::countdown() { return app().state().get<SmsCountdown>(); }

void forgot::settrueregister() {
    registercheck = true;
    forgotcheck = false;
}
void forgot::setfalseregister() { registercheck = false; }
void forgot::settrue() {
    forgotcheck = true;
    registercheck = false;
}
void forgot::setfalse() { forgotcheck = false; }

void forgot::rearm() {
    SmsCountdown& c = countdown();
    if (c.kills != 0) return;
    c.timer = 120;
    timercheck = false;
    c.kills += 1;
}

// The text shows the time left before this frame's step, so it starts at 2:00.
void forgot::countDown(platform::Text* text) {
    SmsCountdown& c = countdown();
    const double before = c.timer;
    c.timer -= app().time().deltaTime;
    setText(text, countdownText(before));
}

void forgot::smsTick() {
    SmsCountdown& c = countdown();
    if (c.kills == 0) {
        rearm();
        setShown(resendbtn, false);
        setShown(resendtxt, true);
    }
    if (!timercheck) countDown(startText);
    if (c.timer < 1) {
        timercheck = true;
        setShown(resendbtn, true);
        setShown(resendtxt, false);
    }

    if (chars(smsfield) != 5) {
        hide({trueobject, falseobject});
        return;
    }
    if (app().state().get<SmsCodeCheck>().byShop) {
        shopCodeTick(textOf(smsfield));
        return;
    }
    if (textOf(smsfield) != prefs().getString("verifynumber")) {
        setShown(trueobject, false);
        setShown(falseobject, true);
        return;
    }
    setShown(trueobject, true);
    setShown(falseobject, false);
    setShown(loading, true);
    if (accepting_) return;
    accepting_ = true;
    startTask("acceptance", acceptance());
}

platform::Task forgot::acceptance() {
    co_await platform::seconds(0.5);
    accepting_ = false;
    hide({loading, forgotsms});
    if (forgotcheck) {
        setShown(newpass, true);
        // A code the shop checked has already logged in by code; it is spent.
        if (!app().state().get<SmsCodeCheck>().byShop) startTask("postlogin", postlogin());
    }
    if (registercheck) setShown(complete, true);
}

void forgot::shopCodeTick(const std::string& typed) {
    SmsCodeCheck& check = app().state().get<SmsCodeCheck>();
    if (typed == check.refused) {
        setShown(trueobject, false);
        setShown(falseobject, true);
        return;
    }
    if (accepting_ || checkingCode_) return;
    if (registercheck) {
        // Nothing but the account request can check a registration code: it goes with it
        // as "token", and a refusal brings the customer back here. Like a code that matched
        // on the phone, it is taken again whenever the screen shows with it.
        hide({trueobject, falseobject});
        setShown(loading, true);
        prefs().setString("verifynumber", typed);
        accepting_ = true;
        startTask("acceptance", acceptance());
        return;
    }
    if (typed == check.sent) return;  // asked already; an edited code is asked again
    hide({trueobject, falseobject});
    check.sent = typed;
    if (forgotcheck) {
        setShown(loading, true);
        checkingCode_ = true;
        startTask("checkCode", checkCodeWithShop(typed));
    }
}

// The recovery's login by code, sent as soon as five characters are typed: the shop's
// answer is the code check, and an accepted code fills the profile as the login by code does.
platform::Task forgot::checkCodeWithShop(std::string typed) {
    FormFields fields{{"phone", prefs().getString("phonee")}, {"token", typed}};
    ServerReply reply = co_await ServerRequest(*this, "/login", fields);
    checkingCode_ = false;
    if (!reply.reachable) {
        // The same code is not sent again by itself; an edited one is.
        setShown(loading, false);
        co_return;
    }
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) {
        requestFailed(loading, errorField);
        co_return;
    }
    if (data->status != "200") {
        app().state().get<SmsCodeCheck>().refused = typed;
        setShown(loading, false);
        setShown(trueobject, false);
        setShown(falseobject, true);
        co_return;
    }
    writeRecoveryProfile(data->data);
    setShown(trueobject, true);
    setShown(falseobject, false);
    accepting_ = true;
    startTask("acceptance", acceptance());
}

void forgot::registrationCodeRefused() {
    SmsCodeCheck& check = app().state().get<SmsCodeCheck>();
    check.refused = prefs().getString("verifynumber");
    prefs().setString("verifynumber", "");
    hide({complete, loading});
    setShown(forgotsms, true);
}

void forgot::wrongNumber() {
    wrongCheck = true;
    wrongNumberTick();
}

void forgot::wrongNumberTick() {
    if (registercheck) numberFormWait(registerPanel, resendtxtRegister, startTextRegister);
    if (forgotcheck) numberFormWait(forgotPassField, resendtxtForgot, startTextForgot);
}

// The number form is back, but its send button waits until the countdown is over.
void forgot::numberFormWait(platform::Node* form, platform::Node* line, platform::Text* text) {
    platform::Node* sendNode = form ? form->child(1) : nullptr;
    platform::Button* send = sendNode ? sendNode->get<platform::Button>() : nullptr;
    setInteractable(send, false);
    show({form, line});
    rearm();
    if (!timercheck) countDown(text);
    if (countdown().timer < 1) {
        timercheck = true;
        setShown(line, false);
        wrongCheck = false;
        setInteractable(send, true);
    }
}

}  // namespace shop
