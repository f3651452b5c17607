#include "app/logging.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace shop {

void setUpLogging(const std::filesystem::path& logFile, const std::string& level) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    try {
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFile.string(), false));
    } catch (const spdlog::spdlog_ex& e) {
        std::fprintf(stderr, "cannot open log file %s: %s\n", logFile.string().c_str(), e.what());
    }
    auto logger = std::make_shared<spdlog::logger>("shopclient", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::from_str(level));
    logger->flush_on(spdlog::level::info);
    // A full disk fails every write to the log file: say so once on standard error, which
    // still carries every line, rather than once a second for as long as it lasts.
    auto told = std::make_shared<std::atomic<bool>>(false);
    logger->set_error_handler([told](const std::string& message) {
        if (!told->exchange(true))
            std::fprintf(stderr, "log file not written (%s); later failures are not shown\n", message.c_str());
    });
    spdlog::set_default_logger(logger);
}

}  // namespace shop
