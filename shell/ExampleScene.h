#pragma once
// The no-connection notice of "main" and the handler of a pull-to-refresh list: a refresh
// re-checks the network, and the notice's retry reopens "main" once the network is back.
#include <functional>

#include "core/api/shell.h"
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
class Node;
}

namespace shop {

class ExampleScene : public platform::Behaviour, public NoConnectionApi {
public:
    void bind(platform::Binder& b) override;

    // The refresh control's refresh event; `refreshEnded` is its end-refreshing operation,
    // set by the control that raises the event.
    void RefreshItems();
    void OnRefreshCallback() override;
    void callagain();

    std::function<void()> refreshEnded;
    platform::Node* notconnection = nullptr;

private:
    platform::Task refreshItems();
};

}  // namespace shop
