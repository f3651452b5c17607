/*
 * Checks links against the app's scheme and passes accepted ones on. Both setLaunchLink() and
 * activate() go through linkRefusal(); the first only stores the link for launchLink(), the second
 * calls the listeners and stores nothing. linksOf() builds each app's hub on first use.
 */
#include "platform/links/link_hub.h"

#include <cctype>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/util/main_thread.h"
#include "platform/util/settings.h"

namespace platform {

namespace {

struct LinkSlot {
    std::unique_ptr<LinkHub> hub;
};

}  // namespace

std::string linkRefusal(std::string_view scheme, std::string_view url) {
    if (url.empty()) return "it is empty";
    if (url.size() > kMaxLinkLength) return "it is longer than " + std::to_string(kMaxLinkLength) + " bytes";
    // The length test keeps this index and the loop below in range; for "kitshop" the colon must
    // be at index 7.
    bool ours = url.size() > scheme.size() && url[scheme.size()] == ':';
    for (std::size_t i = 0; ours && i < scheme.size(); ++i)
        ours = std::tolower(static_cast<unsigned char>(url[i])) == std::tolower(static_cast<unsigned char>(scheme[i]));
    if (!ours) return "it is not a " + std::string(scheme) + " link";
    // Unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative where char is
    // signed.
    for (unsigned char c : url) {
        if (c == ' ') return "it holds a blank";
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    }
    return {};
}

std::string linkSchemeOf(const Settings& settings) {
    std::string scheme = settings.get("linkScheme", "kitshop");
    return scheme.empty() ? "kitshop" : scheme;
}

void LinkHub::setLaunchLink(const std::string& url) {
    std::string why = url.empty() ? std::string() : refusal(url);
    if (why.empty()) {
        launch_ = url;
        return;
    }
    // A refused link also drops one stored earlier.
    launch_.clear();
    spdlog::warn("links: ignored the opening link: {} ({} bytes)", why, url.size());
}

int LinkHub::subscribe(Listener l) {
    // Ids only grow, so the map's key order is the order of subscription.
    int id = next_++;
    listeners_.emplace(id, std::move(l));
    return id;
}

void LinkHub::unsubscribe(int id) { listeners_.erase(id); }

bool LinkHub::activate(const std::string& url) {
    SHOP_ASSERT_MAIN_THREAD();
    if (std::string why = refusal(url); !why.empty()) {
        spdlog::warn("links: ignored an incoming link: {} ({} bytes)", why, url.size());
        return false;
    }
    // A listener may subscribe or leave while it runs: walk a snapshot of the ids and
    // skip the ones that left.
    std::vector<int> ids;
    // A listener added during the walk is not in the snapshot and misses this link.
    for (auto& [id, l] : listeners_) ids.push_back(id);
    for (int id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        Listener l = it->second;  // a copy: the listener may unsubscribe itself
        l(url);
    }
    return true;
}

LinkHub& linksOf(AppContext& app) {
    auto& slot = app.state().get<LinkSlot>();
    // The scheme is read only here, so a later change of the setting does not reach the hub.
    if (!slot.hub) slot.hub = std::make_unique<LinkHub>(linkSchemeOf(app.settings()));
    return *slot.hub;
}

}  // namespace platform
