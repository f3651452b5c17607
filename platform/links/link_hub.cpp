/*
 * Filters links by the app's scheme, remembers the one that opened the app and passes later ones
 * to listeners. Both setLaunchLink() and activate() go through accepts(), so the stored launch
 * link is either empty or one that passed. linksOf() keeps one hub per app in its AppState.
 */
#include "platform/links/link_hub.h"

#include <cctype>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

namespace platform {

namespace {

struct LinkSlot {
    std::unique_ptr<LinkHub> hub;
};

}  // namespace

bool LinkHub::accepts(std::string_view url) const {
    // The size test comes before the index, which keeps url[scheme_.size()] in range. With scheme
    // "kitshop", url[7] must be ':'.
    if (url.size() > kMaxLinkLength || url.size() <= scheme_.size() || url[scheme_.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme_.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != std::tolower(static_cast<unsigned char>(scheme_[i])))
            return false;
    // Unsigned, so bytes from 0x80 up pass instead of comparing as negative.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

void LinkHub::setLaunchLink(const std::string& url) {
    if (url.empty() || accepts(url)) {
        launch_ = url;
        return;
    }
    launch_.clear();
    spdlog::warn("links: ignored an opening link that is not a {} link ({} bytes)", scheme_, url.size());
}

int LinkHub::subscribe(Listener l) {
    int id = next_++;
    // Ids only rise and the map is sorted by id, which gives listeners their subscription order.
    listeners_.emplace(id, std::move(l));
    return id;
}

void LinkHub::unsubscribe(int id) { listeners_.erase(id); }

bool LinkHub::activate(const std::string& url) {
    if (!accepts(url)) {
        spdlog::warn("links: ignored an incoming link that is not a {} link ({} bytes)", scheme_, url.size());
        return false;
    }
    // A listener may subscribe or leave while it runs: walk a snapshot of the ids and
    // skip the ones that left.
    std::vector<int> ids;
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
    // The setting is read once; changing it later leaves this hub's scheme as it was.
    if (!slot.hub) {
        std::string scheme = app.settings().get("linkScheme", "kitshop");
        slot.hub = std::make_unique<LinkHub>(scheme.empty() ? "kitshop" : scheme);
    }
    return *slot.hub;
}

}  // namespace platform
