#pragma once
// The automation channel: lines of commands in, one line of JSON out for each. Commands
// run between frames, one at a time; a command that spans frames (frames, wait, type)
// holds back the ones after it until it has answered.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/automation/command.h"
#include "platform/scene/geometry.h"

namespace platform {
class AppContext;
class Scene;
}  // namespace platform
namespace platform::render {
class Renderer;
}

namespace platform::automation {

class Automation {
public:
    using Emit = std::function<void(const std::string& line)>;

    // `renderer` draws screenshots; without one, "screenshot" answers with an error.
    explicit Automation(Emit emit, render::Renderer* renderer = nullptr);

    // Queues a line; safe to call from a reader thread. Lines beyond a backlog of 10000
    // are answered with an error at once.
    void feedLine(std::string line);
    // Runs what is due; call between frames (the app runs the frames themselves).
    void step(AppContext& app);

    // Nothing queued or running.
    bool idle() const;

private:
    struct Running {
        Command command;
        int framesLeft = 0;
        std::chrono::steady_clock::time_point until{};
        std::vector<std::string> pending;  // type: characters still to send, last first
        bool answerNext = false;           // type: the last one went out; answer after its frame
        Vec2 from{};                       // drag: where the finger went down
        int step = 0;                      // drag: moves sent so far
    };
    void start(AppContext& app, const Command& c);
    void resume(AppContext& app);
    void answer(nlohmann::json j);
    void fail(const std::string& error);

    Emit emit_;
    render::Renderer* renderer_;
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    std::optional<Running> running_;
};

}  // namespace platform::automation
