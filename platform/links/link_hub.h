#pragma once
// Incoming links: the one that opened the app and the ones that arrive while it runs.
// A link is outside input: only the app's own scheme is taken, and only up to a length.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class AppContext;

inline constexpr std::size_t kMaxLinkLength = 2048;

// The one rule for links from outside: "<scheme>:" in any case, then no blank or control
// character, at most kMaxLinkLength bytes. Gives why a link is refused, in words for a log
// line or a message ("it holds a blank"), or "" when it is taken.
std::string linkRefusal(std::string_view scheme, std::string_view url);

class Settings;
// The app's link scheme: the setting "linkScheme", "kitshop" when unset or empty.
std::string linkSchemeOf(const Settings& settings);

class LinkHub {
public:
    using Listener = std::function<void(const std::string& url)>;

    explicit LinkHub(std::string scheme = "kitshop") : scheme_(std::move(scheme)) {}

    const std::string& scheme() const { return scheme_; }
    bool accepts(std::string_view url) const { return refusal(url).empty(); }
    std::string refusal(std::string_view url) const { return linkRefusal(scheme_, url); }

    // The link that opened the app; a link that is not accepted is dropped with a log line.
    void setLaunchLink(const std::string& url);
    const std::string& launchLink() const { return launch_; }

    int subscribe(Listener l);
    void unsubscribe(int id);

    // The link-activated event: every listener hears an accepted link at once, in the
    // order they subscribed. Runs on the thread that calls it (the main thread).
    bool activate(const std::string& url);

private:
    std::string scheme_;
    std::string launch_;
    int next_ = 1;
    std::map<int, Listener> listeners_;
};

// The app's link hub; its scheme is the setting "linkScheme" ("kitshop" when unset).
LinkHub& linksOf(AppContext& app);

}  // namespace platform
