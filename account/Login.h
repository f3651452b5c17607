/*
 * Gathers the login form, the saved-credentials login and the password toggles of several account
 * forms in one scene behaviour. bind fills the pointers below, start launches rememberlogin, and
 * the public methods without a Task are mostly button actions. LoadingLogin is public because
 * Register calls it too.
 */
#pragma once
// Login with mobile number and password, the remembered login at every start of "main",
// the completion step that every login ends in, and the eye toggles of the account forms.
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct InputField;
}

namespace shop {

class Login : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    void postloginbtn();
    void hideornotLogin();
    void hideornotNewPass();
    void hideornotConfirmNewPass();
    void hideornotCompletePass();
    void hideornotCompleteConfirmPass();
    void hiddenoronhidden();
    void forgotpass();
    void startregister();
    void callagain();
    // Marks the customer logged in and reopens "main".
    void LoadingLogin();

    platform::Task postlogin();
    // Ends in showAccount instead of LoadingLogin, so it switches panels within the current scene.
    platform::Task rememberlogin();

    platform::InputField* phoneinputfield = nullptr;
    platform::InputField* passwordfield = nullptr;
    // Within Login, this field and the five after it serve only update, which watches them to
    // clear the login marks.
    platform::InputField* phoneinputfieldregister = nullptr;
    platform::InputField* firstname = nullptr;
    platform::InputField* passwordfielde = nullptr;
    platform::InputField* completpasswordfield = nullptr;
    platform::InputField* newpassword = nullptr;
    platform::InputField* newpasswordconfirm = nullptr;
    // These four fields are here for their eye toggles; each pairs with a hiden and an unhiden
    // node below.
    platform::InputField* newPassField = nullptr;
    platform::InputField* confirmNewPassField = nullptr;
    platform::InputField* completePassField = nullptr;
    platform::InputField* completeConfirmPassField = nullptr;
    platform::Node* hidenLogin = nullptr;
    platform::Node* unhidenLogin = nullptr;
    platform::Node* hidenNewPass = nullptr;
    platform::Node* unhidenNewPass = nullptr;
    platform::Node* hidenConfirmNewPass = nullptr;
    platform::Node* unhidenConfirmNewPass = nullptr;
    platform::Node* hidenCompletePass = nullptr;
    platform::Node* unhidenCompletePass = nullptr;
    platform::Node* hidenCompleteConfirmPass = nullptr;
    platform::Node* unhidenCompleteConfirmPass = nullptr;
    platform::Node* errorusername = nullptr;
    platform::Node* errorpassword = nullptr;
    platform::Node* errorField = nullptr;
    platform::Node* panelinternet = nullptr;
    platform::Node* loading = nullptr;
    platform::Node* LoginRegister = nullptr;
    platform::Node* Account = nullptr;
    // Carries the update and CartApi components that rememberlogin refreshes; a null node skips
    // both.
    platform::Node* script = nullptr;

private:
    void showAccount();
};

}  // namespace shop
