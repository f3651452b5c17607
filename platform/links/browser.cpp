/*
 * Hands web addresses and phone numbers to a program outside the app. The base class checks and
 * records what it is given, then leaves the start to launch(); dialling first asks handles()
 * whether the scheme has a taker. The desktop variant answers both by spawning processes, and
 * keeps the openers' process ids to collect them later. Each app holds one browser in its state,
 * made on first use unless one was installed.
 */
#include "platform/links/browser.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kMaxAddress = 8192;

// The prefix must be given in lower case, since only the characters of s are lowered.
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
    // Recorded before the check, so refused addresses and failed launches are in the list too.
    opened_.push_back(url);
    if (!isWebAddress(url)) {
        spdlog::warn("browser: refused to open an address that is not http or https ({} bytes)", url.size());
        return false;
    }
    if (!launch(url)) return false;
    // The path of a bank page carries its key: the log names the host alone.
    const auto hostEnd = url.find_first_of("/?#", url.find("://") + 3);
    // Without a path, query or fragment hostEnd is npos, and substr keeps the whole address.
    spdlog::info("browser: opened {}/… ({} bytes)", url.substr(0, hostEnd), url.size());
    return true;
}

bool Browser::dial(const std::string& number) {
    std::size_t digits = 0;
    bool plain = !number.empty();
    for (std::size_t i = 0; i < number.size() && plain; ++i) {
        if (number[i] >= '0' && number[i] <= '9') ++digits;
        else plain = i == 0 && number[i] == '+';
    }
    // "+49 30" stops being plain at the blank, and "+12" has only two digits; both are refused.
    if (!plain || digits < 3 || digits > 20) {
        spdlog::warn("browser: refused to dial something that is not a phone number ({} bytes)", number.size());
        return false;
    }
    if (!handles("tel")) {
        spdlog::info("browser: nothing on this desktop dials; the number is shown instead");
        return false;
    }
    const std::string address = "tel:" + number;
    // Unlike in open(), only a number that passed the checks is recorded.
    opened_.push_back(address);
    if (!launch(address)) return false;
    spdlog::info("browser: handed a phone number to the dialler");
    return true;
}

// The answer is cached per scheme, a failed query included, so a handler installed after the first
// question goes unnoticed for this object's lifetime.
bool DesktopBrowser::handles(const std::string& scheme) {
    if (auto it = handled_.find(scheme); it != handled_.end()) return it->second;
    // xdg-mime query default x-scheme-handler/<scheme>: the desktop file of the handler on
    // standard output, nothing when there is none. Started without a shell.
    bool found = false;
    int out[2];
    if (pipe(out) == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string prog = query_, verb = "query", what = "default", type = "x-scheme-handler/" + scheme;
        char* argv[] = {prog.data(), verb.data(), what.data(), type.data(), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end must be closed, or the read below would wait for more
        // output even after the child has ended.
        close(out[1]);
        if (rc == 0) {
            std::string answer;
            char buf[256];
            ssize_t n;
            while (answer.size() < 4096 && (n = read(out[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
            int status = 0;
            waitpid(pid, &status, 0);
            // A zero exit status is not enough: the answer must also name a desktop file, as it is
            // empty when there is no handler.
            found = WIFEXITED(status) && WEXITSTATUS(status) == 0 && answer.find(".desktop") != std::string::npos;
        }
        close(out[0]);
    }
    handled_[scheme] = found;
    return found;
}

bool DesktopBrowser::launch(const std::string& url) {
    reap();
    std::string prog = opener_, arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number itself instead of setting errno. Success means only
    // that the opener started, not that it opened the address.
    if (rc != 0) {
        spdlog::error("browser: could not start {}: {}", opener_, std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

// waitpid gives 0 for a child still running, which stays listed; a collected child or an error
// drops the entry. launch() calls this first, so finished openers do not pile up as zombies.
void DesktopBrowser::reap() {
    // Openers hand the address on and end quickly; collect the ones that did, never wait.
    std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Openers still running at this point are left to finish by themselves.
DesktopBrowser::~DesktopBrowser() { reap(); }

Browser& browserOf(AppContext& app) {
    auto& slot = app.state().get<BrowserSlot>();
    // With nothing installed, a recorder stands in, so no address leaves the app.
    if (!slot.browser) slot.browser = std::make_unique<RecordingBrowser>();
    return *slot.browser;
}

// Destroys the browser installed before, along with its record; references to it from browserOf()
// must not be used afterwards.
void installBrowser(AppContext& app, std::unique_ptr<Browser> b) { app.state().get<BrowserSlot>().browser = std::move(b); }

}  // namespace platform
