#pragma once
// Driving a transport the way the frame loop does, and reading what it logged.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/transport.h"

namespace net_test {

using Finished = std::vector<std::pair<platform::TransferId, platform::HttpResult>>;

// Polls with a short sleep until `count` transfers have finished or the deadline passes
// (the deadline only guards against a hang; the caller checks what arrived).
inline Finished pollUntilFinished(platform::HttpTransport& transport, std::size_t count,
                                  std::chrono::seconds deadline = std::chrono::seconds(20),
                                  const std::function<void()>& eachFrame = {}) {
    Finished done;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (done.size() < count && std::chrono::steady_clock::now() < end) {
        transport.poll();
        for (auto& f : transport.takeFinished()) done.push_back(std::move(f));
        if (eachFrame) eachFrame();
        if (done.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done;
}

// The result of the only transfer started, or a broken one saying it never came.
inline platform::HttpResult runOne(platform::HttpTransport& transport, platform::HttpRequest request,
                                   std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto id = transport.start(std::move(request));
    auto done = pollUntilFinished(transport, 1, deadline);
    if (done.size() != 1 || done[0].first != id) {
        platform::HttpResult none;
        none.error = "test: no result before the deadline";
        return none;
    }
    return std::move(done[0].second);
}

// A logger at debug level whose lines ("level message") land in a string.
class LogCapture {
public:
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        sink_->set_pattern("%l %v");
        logger_ = std::make_shared<spdlog::logger>("net-test", sink_);
        logger_->set_level(spdlog::level::debug);
    }
    std::shared_ptr<spdlog::logger> logger() const { return logger_; }
    std::string text() const { return stream_.str(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Lines at the given level ("warning", "debug", ...) that contain `part`.
    int count(std::string_view level, std::string_view part) const {
        int n = 0;
        for (const auto& line : lines()) {
            if (line.rfind(std::string(level) + " ", 0) == 0 && line.find(part) != std::string::npos) ++n;
        }
        return n;
    }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace net_test
