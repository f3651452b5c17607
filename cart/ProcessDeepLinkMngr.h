#pragma once
// Links that open the app. The first instance of the run takes the job for the whole run:
// it listens for incoming links from then on and handles the link the app was opened
// with; instances made later (each time "main" loads again) leave it to that one.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
class AppContext;
}

namespace shop {

class ProcessDeepLinkMngr : public platform::Behaviour {
public:
    void start() override;

    // Handles one link as the running app.
    static void onDeepLinkActivated(platform::AppContext& app, const std::string& url);
};

}  // namespace shop
