#include "platform/util/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <spdlog/spdlog.h>

extern char** environ;

namespace platform {

void openWithDesktop(const std::string& address) {
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) {
        spdlog::warn("browser: refusing to open a non-web address");
        return;
    }
    pid_t pid = 0;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(address.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        spdlog::warn("browser: xdg-open could not start");
        return;
    }
    // xdg-open hands over and exits quickly; reap it so no zombie is left.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
}

}  // namespace platform
