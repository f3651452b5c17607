#pragma once
// The account's about page: the text of the shop's about page on the web, fetched when
// the page opens and shown as plain text; offline, the no-connection notice.
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class aboutpage : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    void open();

    platform::Node* page = nullptr;     // "aboutusac"
    platform::Node* text = nullptr;     // the page's text
    platform::Node* script = nullptr;   // carries the no-connection notice

private:
    platform::Task fetchabout();
    bool loaded_ = false;
};

}  // namespace shop
