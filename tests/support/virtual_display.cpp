#include "tests/support/virtual_display.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace testing_support {

bool VirtualDisplay::start(int width, int height) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return false;
    // -displayfd: the server takes a free number and writes it to its standard output.
    if (!server_.start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"}))
        return false;
    auto line = server_.readLine(std::chrono::seconds(20));
    if (!line || line->empty()) return false;
    name_ = ":" + *line;
    if (const char* d = std::getenv("SDL_VIDEODRIVER")) {
        hadDriver_ = true;
        savedDriver_ = d;
    }
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", name_.c_str(), 1);
    // Under the sanitizers the programs started on the display run without the leak
    // checker: D-Bus and the display's GL driver keep blocks of their own; the headless
    // tests check the app's memory.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
        savedAsan_ = asan;
        hadAsan_ = true;
    }
    ::setenv("ASAN_OPTIONS", (savedAsan_ + ":detect_leaks=0").c_str(), 1);
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (name_.empty()) return;
    ::kill(server_.pid(), SIGTERM);
    server_.stop(std::chrono::seconds(5));
    if (hadDriver_) ::setenv("SDL_VIDEODRIVER", savedDriver_.c_str(), 1);
    if (hadAsan_) ::setenv("ASAN_OPTIONS", savedAsan_.c_str(), 1);
    else ::unsetenv("ASAN_OPTIONS");
    ::unsetenv("DISPLAY");
}

std::optional<std::string> VirtualDisplay::run(const std::string& command) const {
    std::string line = "DISPLAY=" + name_ + " " + command;
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (::pclose(p) != 0) return std::nullopt;
    return out;
}

std::string VirtualDisplay::waitForWindow(const std::string& windowClass, double seconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto ids = run("xdotool search --onlyvisible --classname " + windowClass + " 2>/dev/null")) {
            auto nl = ids->find('\n');
            if (nl != std::string::npos && nl > 0) return ids->substr(0, nl);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

}  // namespace testing_support
