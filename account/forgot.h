#pragma once
// The SMS code screen of registration and recovery (countdown, code check, wrong-number
// wait) and the password recovery: number request, login by code, new password.
#include "core/api/account.h"
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct InputField;
struct Text;
struct Button;
struct Data01;
}  // namespace platform

namespace shop {

namespace account {
struct SmsCountdown;
}

class forgot : public platform::Behaviour, public AccountApi {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    // Flow entries.
    void settrueregister();
    void setfalseregister();
    void settrue();
    void setfalse();
    void wrongNumber();
    // The resend control: the number request of the flow in progress.
    void resend();

    // Recovery.
    void ForgotPass();
    // The shop turned down the registration code that went with the account request:
    // back to the code screen, where that code reads as wrong.
    void registrationCodeRefused();
    void startnewpass();
    platform::Task forgotPass();
    platform::Task postlogin();
    platform::Task fieldregister();

    // Which flow is on the SMS code screen.
    bool registercheck = false;
    bool forgotcheck = false;
    bool codePanelFromRegistration() const override { return registercheck; }
    bool codePanelFromRecovery() const override { return forgotcheck; }
    // The wrong-number wait is running.
    bool wrongCheck = false;
    // The countdown has run out.
    bool timercheck = false;

    // SMS code screen.
    platform::Node* forgotsms = nullptr;
    platform::InputField* smsfield = nullptr;
    platform::Node* trueobject = nullptr;
    platform::Node* falseobject = nullptr;
    platform::Node* resendbtn = nullptr;
    platform::Node* resendtxt = nullptr;
    platform::Text* startText = nullptr;
    platform::Node* registerPanel = nullptr;  // bound as "register"
    platform::Node* resendtxtRegister = nullptr;
    platform::Text* startTextRegister = nullptr;
    platform::Node* forgotPassField = nullptr;
    platform::Node* resendtxtForgot = nullptr;
    platform::Text* startTextForgot = nullptr;
    platform::Node* complete = nullptr;
    platform::Node* newpass = nullptr;
    platform::Node* loading = nullptr;
    // Recovery forms.
    platform::InputField* phoneinputfield = nullptr;
    platform::Text* phonenumber = nullptr;
    platform::InputField* newpasswordfield = nullptr;
    platform::InputField* newcompletepasswordfield = nullptr;
    platform::Node* errorusername = nullptr;
    platform::Node* inValidPhone = nullptr;
    platform::Node* errorpassword = nullptr;
    platform::Node* errorcompletepassword = nullptr;
    platform::Node* errorField = nullptr;
    platform::Node* script = nullptr;

private:
    account::SmsCountdown& countdown();
    void rearm();
    void countDown(platform::Text* text);
    void smsTick();
    void wrongNumberTick();
    void numberFormWait(platform::Node* form, platform::Node* line, platform::Text* text);
    platform::Task acceptance();
    // The code check when the shop keeps the code: see SmsCodeCheck.
    void shopCodeTick(const std::string& typed);
    platform::Task checkCodeWithShop(std::string typed);
    void writeRecoveryProfile(const platform::Data01& d);
    bool checkingCode_ = false;

    bool accepting_ = false;
    // After a successful reset the message's acknowledge completes the login.
    bool ackCompletesLogin_ = false;
};

}  // namespace shop
