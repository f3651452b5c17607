#pragma once
// The password change window of the account view.
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct InputField;
}

namespace shop {

class changepass : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    void confirmbutton();
    void DismissNewPass();
    // The eye buttons of the three fields.
    void hideornotCurrent();
    void hideornotNew();
    void hideornotConfirm();
    platform::Task fieldregister();

    platform::Node* newPassWindow = nullptr;
    platform::InputField* currentpassword = nullptr;
    platform::InputField* newpassword = nullptr;
    platform::InputField* confirmpassword = nullptr;
    platform::Node* errorCurrent = nullptr;
    platform::Node* errorNew = nullptr;
    platform::Node* errorConfirm = nullptr;
    platform::Node* inValidCurrent = nullptr;
    platform::Node* inValidNew = nullptr;
    platform::Node* inValidConfirm = nullptr;
    platform::Node* panelError = nullptr;
    platform::Node* confirmEdit = nullptr;
    platform::Node* loading = nullptr;
    // Show/hide control pairs, the first shown while its field is masked.
    platform::Node* hidenCurrent = nullptr;
    platform::Node* unhidenCurrent = nullptr;
    platform::Node* hidenNew = nullptr;
    platform::Node* unhidenNew = nullptr;
    platform::Node* hidenConfirm = nullptr;
    platform::Node* unhidenConfirm = nullptr;

private:
    void hideMarks();
};

}  // namespace shop
