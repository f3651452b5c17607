#pragma once
// The screen reader's view of the app: the shown scene's controls on the desktop's
// accessibility bus (AT-SPI), each with its role, its visible text as its name, its state
// and its action, fields editable through the accessible text interface.
//
// The bridge lives on the loop's thread. The loop lets it work between frames: pump()
// on every turn, its descriptors in the loop's wait, never blocking a frame. A build
// without the accessibility libraries, or a run without a session bus, gets no bridge
// and runs as before.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/transport.h"

namespace platform {
class AppContext;
}
namespace platform::render {
class InputRouter;
}

namespace platform::accessibility {

class Bridge {
public:
    virtual ~Bridge() = default;
    // Answers what the screen reader asked since the last turn; never waits.
    virtual void pump() = 0;
    // What the loop's wait should include for the bridge's next message.
    virtual void descriptors(std::vector<WaitFd>& fds) = 0;
    // The longest the loop may sleep before the bridge must be pumped again.
    virtual std::chrono::milliseconds longestWait() = 0;
};

// The bridge for the app's window titled `title`, or null (with a log line) when there is
// no accessibility bus to join. Presses go through `router`, as a finger's would.
std::unique_ptr<Bridge> startBridge(AppContext& app, render::InputRouter& router, const std::string& title);

}  // namespace platform::accessibility
