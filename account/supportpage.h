#pragma once
// The account's support page: the shop's phone, channels and working hours, all from
// settings. The phone goes to the desktop's dialler when it has one; otherwise the page
// shows the number for the customer to dial or copy.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class supportpage : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    void open();
    void call();
    // A channel by the name of its setting ("linkTelegram", ...).
    void channel(const std::string& setting);

    platform::Node* page = nullptr;    // "backupac"
    platform::Node* phone = nullptr;   // the phone line's number text
    platform::Node* hours = nullptr;   // the working hours text
    platform::Node* dialNote = nullptr;  // shown when nothing dials; its "number" shows the number
};

}  // namespace shop
