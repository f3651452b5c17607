#pragma once
// Flows that several account controllers run with their own keys, panels and messages:
// sending the SMS code (registration and recovery) and logging in with a number and a
// password (the login form and the end of registration).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/loop/task.h"

namespace platform {
class Behaviour;
class Node;
struct InputField;
struct Text;
}  // namespace platform

namespace shop::account {

// A task with nothing to do, for a flow that stops before its first request.
platform::Task nothingToDo();

// A reply the flow has no answer for (a status it does not list, an empty or unreadable
// body): the indicator goes and the customer is asked to try again, so the form never
// stays covered.
void requestFailed(platform::Node* loading, platform::Node* messagePanel);

struct SmsCodeSend {
    const char* type;      // "/sendsms" "type": "0" registration, "1" recovery
    const char* phoneKey;  // the preference that keeps the number the code went to
    platform::InputField* number;
    platform::Node* errorMark;
    platform::Node* invalidMark;
    platform::Node* messagePanel;
    platform::Node* loading;
    platform::Node* numberPanel;  // left for the code panel once the code is sent
    platform::Node* codePanel;
    platform::Text* codePanelNumber;
    // Reply statuses that refuse the code, each with what the customer reads.
    std::vector<std::pair<std::string, const char*>> refusals;
};

// Checks the number, asks the shop to send the code, then moves to the code panel or
// says why not.
platform::Task sendSmsCode(platform::Behaviour& owner, SmsCodeSend send);

struct LoginAttempt {
    std::string phone;
    std::string password;
    platform::Node* loading;
    platform::Node* messagePanel;
    // A refusal: after half a second the loading panel goes, these marks and the message show.
    std::vector<platform::Node*> refusedMarks;
    const char* refusedMessage;
    platform::Node* offlineNotice = nullptr;  // shown when the shop cannot be reached
    float settle = 0;                         // seconds between an accepted reply and completing
    std::function<void()> complete;           // the customer is logged in: open the account
};

// Posts "/login" and accepts its reply: the profile and the credentials that were sent are
// stored, then the login completes.
platform::Task logIn(platform::Behaviour& owner, LoginAttempt attempt);

}  // namespace shop::account
