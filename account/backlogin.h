#pragma once
// The back and close controls of the account forms: each empties its form and hides
// its marks; the exit control quits the app.
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct InputField;
struct Button;
}  // namespace platform

namespace shop {

class backlogin : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    void exit();
    void loginInputClear();
    void registerInputClear();
    void smsInputClear();
    void forgotPassInputClear();
    void newPassInputClear();

    // Login form.
    platform::InputField* phoneinputfield = nullptr;
    platform::InputField* passwordfield = nullptr;
    platform::Node* errorusername = nullptr;
    platform::Node* errorpassword = nullptr;
    // Registration number form, with its send button and countdown line.
    platform::InputField* phoneinputfieldregister = nullptr;
    platform::Node* errorusernameregister = nullptr;
    platform::Node* inValidPhoneRegister = nullptr;
    platform::Button* sendRegister = nullptr;
    platform::Node* resendtxtRegister = nullptr;
    // SMS code screen.
    platform::InputField* smsfield = nullptr;
    platform::Node* falseobject = nullptr;
    // Recovery number form, with its send button and countdown line.
    platform::InputField* phoneinputfieldforgot = nullptr;
    platform::Node* errorusernameforgot = nullptr;
    platform::Node* inValidPhoneForgot = nullptr;
    platform::Button* sendForgot = nullptr;
    platform::Node* resendtxtForgot = nullptr;
    // New-password form of the recovery.
    platform::InputField* newpasswordfield = nullptr;
    platform::InputField* newcompletepasswordfield = nullptr;
    platform::Node* errorpasswordnew = nullptr;
    platform::Node* errorcompletepasswordnew = nullptr;

    platform::Node* script = nullptr;

private:
    void endWrongNumberWait(platform::Button* send, platform::Node* countdownLine);
};

}  // namespace shop
