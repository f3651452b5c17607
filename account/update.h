#pragma once
// The logged-in account view: account texts, the profile form, the address form with
// its province and city pickers, and the way to the language scene.
#include <string>

#include <functional>

#include "account/every_frame.h"
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct InputField;
struct Text;
}  // namespace platform

namespace shop {

class update : public account::EveryFrame {
public:
    void bind(platform::Binder& b) override;
    void start() override;

    // Fills the account texts and the address inputs from the store.
    void UpdateInformation();
    void completbtn();
    void setaddresss();
    void poststate();
    void postcity();
    void postcompleteregister();
    void postcompleteaddress();
    void changelng();

    platform::Task stateclick();
    platform::Task cityclick();
    platform::Task fieldupdateregister();
    platform::Task fieldupdateaddress();
    platform::Task timecal();

    // The result of the last e-mail test.
    bool EmailValid = false;

    // Profile form.
    platform::Node* completeinformation = nullptr;
    platform::InputField* Firstname = nullptr;
    platform::InputField* Lastname = nullptr;
    platform::InputField* Phonenumber = nullptr;
    platform::InputField* Email = nullptr;
    platform::Node* Firstnameplace = nullptr;
    platform::Node* Lastnameplace = nullptr;
    platform::Node* Phonenumberplace = nullptr;
    platform::Node* Emailplace = nullptr;
    platform::Node* completebtn = nullptr;
    // Address form.
    platform::Node* completeadress = nullptr;
    platform::InputField* staticphone = nullptr;
    platform::InputField* address = nullptr;
    // The box around the postal address: its long text is read and written there.
    platform::Node* addressBox = nullptr;
    platform::InputField* codeposti = nullptr;
    platform::Node* staticphoneplace = nullptr;
    platform::Node* addressplace = nullptr;
    platform::Node* codepostiplace = nullptr;
    platform::InputField* statetxt = nullptr;
    platform::InputField* citytxt = nullptr;
    platform::Node* statetxtolace = nullptr;
    platform::Node* statetxtolacema = nullptr;
    platform::Node* citytxtplace = nullptr;
    platform::Node* citytxtplacema = nullptr;
    platform::Node* addressbtn = nullptr;
    // Pickers.
    platform::Node* stateobj = nullptr;
    platform::Node* statecontianer = nullptr;
    platform::Node* cityobj = nullptr;
    platform::Node* citycontianer = nullptr;
    std::string shopitemprefab = "pickeritem";  // template name
    // Account texts.
    platform::Text* usertxt = nullptr;
    platform::Text* usertxtcomplete = nullptr;
    platform::Text* userAddress = nullptr;
    platform::Text* phonetxt = nullptr;
    platform::Text* phonetxtcpmplete = nullptr;
    platform::Text* phoneAddress = nullptr;
    // Marks.
    platform::Node* errorFirstName = nullptr;
    platform::Node* errorLastName = nullptr;
    platform::Node* errorEmail = nullptr;
    platform::Node* inValidFirstName = nullptr;
    platform::Node* inValidLastName = nullptr;
    platform::Node* inValidEmail = nullptr;
    platform::Node* errorStaticphone = nullptr;
    platform::Node* inValidStaticPhone = nullptr;
    platform::Node* errorState = nullptr;
    platform::Node* errorCity = nullptr;
    platform::Node* errorAddress = nullptr;
    platform::Node* errorPostal = nullptr;
    platform::Node* inValidPostal = nullptr;
    // Panels.
    platform::Node* panelError = nullptr;
    platform::Node* confirmEdit = nullptr;
    platform::Node* panellerror = nullptr;
    platform::Node* loding = nullptr;
    platform::Node* script = nullptr;

private:
    std::string addressText() const;
    void setAddressText(const std::string& text);
    // The form watch.
    void everyFrame() override;
    std::string fullName();
    void hideMarks();
    void showSummary();
    void addPickerItem(platform::Node* list, const std::string& name, std::function<void()> onPick);
    void checkoutAddressSaved();

    // The save buttons' labels as the scene file has them.
    std::string completeLabel_, addressLabel_;
};

}  // namespace shop
