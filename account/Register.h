#pragma once
// Registration: the number form that asks for an SMS code, and the completion form that
// creates the account and logs in with it.
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct InputField;
struct Text;
}  // namespace platform

namespace shop {

class Register : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    void postphone();
    void postregister();
    platform::Task NewRegister();
    platform::Task fieldregister();
    platform::Task postlogin();

    // The completion form's content rises by this much above the keyboard.
    static constexpr float kLift = 250;

    platform::Node* registerPanel = nullptr;  // bound as "register"
    platform::Node* phoneverify = nullptr;
    platform::Text* phonenumber = nullptr;
    platform::InputField* phoneinputfield = nullptr;
    platform::InputField* firstname = nullptr;
    platform::InputField* passwordfielde = nullptr;
    platform::InputField* completpasswordfield = nullptr;
    platform::Node* contentscroll = nullptr;
    platform::Node* errorusername = nullptr;
    platform::Node* errorname = nullptr;
    platform::Node* errorpassword = nullptr;
    platform::Node* errorcompletepassword = nullptr;
    platform::Node* inValidName = nullptr;
    platform::Node* inValidPass = nullptr;
    platform::Node* inValidPhone = nullptr;
    platform::Node* errorField = nullptr;
    platform::Node* loading = nullptr;
    platform::Node* script = nullptr;
};

}  // namespace shop
