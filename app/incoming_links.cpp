/*
 * Lets one process per data folder own the link channel and passes links from later starts to it.
 * openLinkGate runs first: it either keeps the claim or hands over and returns an exit code. The
 * process that goes on stores its launch link in the app's link hub with setUpLinks, and pumpLinks
 * then takes links from the claimed channel and activates them in that same hub.
 */
#include "app/incoming_links.h"

#include <spdlog/spdlog.h>

#include "platform/desktop/front_end.h"
#include "platform/links/browser.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"

namespace shop {

LinkGate openLinkGate(const std::filesystem::path& dataDir, const std::string& link, const std::string& scheme) {
    LinkGate gate;
    gate.claim = platform::InstanceChannel::claim(dataDir);
    // An unset exitCode tells the caller to go on as the running app; each path below sets it.
    if (!gate.claim.heldElsewhere) return gate;
    if (link.empty()) {
        // An empty line asks the running app to show its window.
        if (platform::InstanceChannel::handOver(dataDir, ""))
            spdlog::info("the app already runs for this data folder: its window was brought up");
        else
            spdlog::info("the app already runs for this data folder");
        gate.exitCode = 0;
    } else if (std::string why = platform::linkRefusal(scheme, link); !why.empty()) {
        // Judged here by the running app's rule, so the answer needs no round trip.
        spdlog::error("the link was not handed to the running app: {}", why);
        gate.exitCode = 1;
    } else if (platform::InstanceChannel::handOver(dataDir, link)) {
        spdlog::info("handed the link to the running app");
        gate.exitCode = 0;
    } else {
        spdlog::error("the running app did not take the link");
        gate.exitCode = 1;
    }
    return gate;
}

void setUpLinks(platform::AppContext& app, const std::string& link, bool headless) {
    if (!headless) platform::installBrowser(app, std::make_unique<platform::DesktopBrowser>());
    platform::linksOf(app).setLaunchLink(link);
}

std::vector<int> linkDescriptors(const LinkGate& gate) {
    return gate.claim.channel ? gate.claim.channel->descriptors() : std::vector<int>{};
}

void pumpLinks(LinkGate& gate, platform::AppContext& app) {
    // A claim can come without a channel, and then there is nothing to poll.
    if (!gate.claim.channel) return;
    auto& hub = platform::linksOf(app);
    // An empty line only asks for the window, so it gets an empty refusal instead of being judged
    // as a link.
    auto judge = [&hub](std::string_view link) { return link.empty() ? std::string() : hub.refusal(link); };
    for (auto& l : gate.claim.channel->poll(judge)) {
        // Whoever starts the app again, with a link or without, wants to see it.
        if (auto& raise = app.state().get<platform::desktop::WindowRequests>().raise) {
            raise();
            spdlog::info("window raised for a later start");
        }
        if (!l.empty()) hub.activate(l);
    }
}

}  // namespace shop
