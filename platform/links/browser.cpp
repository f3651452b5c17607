#include "platform/links/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kMaxAddress = 8192;

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

struct BrowserSlot {
    std::unique_ptr<Browser> browser;
};

}  // namespace

bool isWebAddress(std::string_view url) {
    if (url.size() > kMaxAddress) return false;
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;  // no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool Browser::open(const std::string& url) {
    opened_.push_back(url);
    if (!isWebAddress(url)) {
        spdlog::warn("browser: refused to open an address that is not http or https ({} bytes)", url.size());
        return false;
    }
    if (!launch(url)) return false;
    // The path of a bank page carries its key: the log names the host alone.
    const auto hostEnd = url.find_first_of("/?#", url.find("://") + 3);
    spdlog::info("browser: opened {}/… ({} bytes)", url.substr(0, hostEnd), url.size());
    return true;
}

bool DesktopBrowser::launch(const std::string& url) {
    reap();
    std::string prog = opener_, arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        spdlog::error("browser: could not start {}: {}", opener_, std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

void DesktopBrowser::reap() {
    // Openers hand the address on and end quickly; collect the ones that did, never wait.
    std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

DesktopBrowser::~DesktopBrowser() { reap(); }

Browser& browserOf(AppContext& app) {
    auto& slot = app.state().get<BrowserSlot>();
    if (!slot.browser) slot.browser = std::make_unique<RecordingBrowser>();
    return *slot.browser;
}

void installBrowser(AppContext& app, std::unique_ptr<Browser> b) { app.state().get<BrowserSlot>().browser = std::move(b); }

}  // namespace platform
