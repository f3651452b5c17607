/*
 * Replaces spdlog's global default logger with one writing to a string stream, and restores the
 * previous one on destruction. Nested captures must therefore end in reverse order.
 */
#pragma once
// Sends everything spdlog's default logger writes to memory while it lives.
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace store_test {

class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
        // The level name comes first, so a test can search for "error" as well as for message
        // text.
        sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    // Runs before stream_ is destroyed, because the sink keeps a reference to it.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return stream_.str(); }
    // Counts newlines, so a message that contains a line break counts more than once.
    int lines() const {
        const std::string all = text();
        int count = 0;
        for (char c : all) count += c == '\n';
        return count;
    }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace store_test
