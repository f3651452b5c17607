/*
 * Builds the program's logger on standard error and makes it spdlog's default. When that stream is
 * the journal, the usual pattern gives way to a short one whose prefix comes from a custom
 * formatter flag.
 */
#include "program/service_log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace shop::program {

namespace {

// "%*": the syslog priority of the line's level.
class SyslogPriority final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        char digit = '6';
        switch (msg.level) {
            case spdlog::level::trace:
            case spdlog::level::debug: digit = '7'; break;
            case spdlog::level::info: digit = '6'; break;
            case spdlog::level::warn: digit = '4'; break;
            case spdlog::level::err: digit = '3'; break;
            case spdlog::level::critical: digit = '2'; break;
            default: break;
        }
        dest.push_back(digit);
    }
    // spdlog copies formatters through clone, so it must return this same class.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<SyslogPriority>(); }
};

}  // namespace

bool stderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    // The variable is inherited even by a child whose stderr was redirected, so its presence
    // proves nothing; the numbers must match what descriptor 2 is now.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat st{};
    return ::fstat(2, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

void setUpLog(spdlog::level::level_enum level) {
    auto logger = spdlog::stderr_color_mt("shopserver");
    if (stderrIsJournal()) {
        // The journal stamps the time and the program's name itself.
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        // The flag has to be known before set_pattern, which compiles the pattern. A warning "disk
        // full" comes out as "<4>disk full".
        formatter->add_flag<SyslogPriority>('*').set_pattern("<%*>%v");
        logger->set_formatter(std::move(formatter));
    }
    logger->set_level(level);
    spdlog::set_default_logger(logger);
}

}  // namespace shop::program
