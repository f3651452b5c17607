#include "cart/ProcessDeepLinkMngr.h"

#include <spdlog/spdlog.h>

#include "cart/click.h"
#include "cart/deep_link.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"
#include "platform/scene/scene.h"

namespace shop {

namespace {

// Lives for the whole run, across scenes.
struct DeepLinkState {
    bool taken = false;
    std::string lastLink;
};

// The link up to its query, for the log: whatever follows the second "?" may carry a
// payment's authority.
std::string forLog(const std::string& url) {
    auto q = url.find('?');
    auto next = q == std::string::npos ? std::string::npos : url.find('?', q + 1);
    return next == std::string::npos ? url : url.substr(0, next) + "?…";
}

}  // namespace

void ProcessDeepLinkMngr::start() {
    auto& state = app().state().get<DeepLinkState>();
    if (state.taken) return;  // the run's one handler is already listening
    state.taken = true;
    platform::AppContext& a = app();
    platform::linksOf(a).subscribe([&a](const std::string& url) { onDeepLinkActivated(a, url); });
    const std::string& launch = platform::linksOf(a).launchLink();
    if (launch.empty()) {
        state.lastLink = "[none]";
        spdlog::info("deep link: [none]");
    } else {
        onDeepLinkActivated(a, launch);
    }
}

void ProcessDeepLinkMngr::onDeepLinkActivated(platform::AppContext& app, const std::string& url) {
    app.state().get<DeepLinkState>().lastLink = url;
    spdlog::info("deep link: {}", forLog(url));
    auto target = linkTarget(url);
    if (!target) return;
    if (linkOpensScene(*target)) app.scenes().open(*target);
    if (auto* scene = app.scene())
        if (auto* c = scene->find<click>()) c->countbagvoid();
}

}  // namespace shop
