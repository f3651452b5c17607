#pragma once
// The app's side of incoming links: one running app per data folder, the link it was
// started with, and links handed over by later starts.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/links/instance_channel.h"

namespace platform {
class AppContext;
}

namespace shop {

struct LinkGate {
    platform::InstanceChannel::Claim claim;
    // Set when this process is a later start: the exit code once the link was handed on.
    std::optional<int> exitCode;
};

// Claims the data folder; a later start hands its link (if any) to the running app when
// the link is one of `scheme` that the app takes.
LinkGate openLinkGate(const std::filesystem::path& dataDir, const std::string& link, const std::string& scheme);
// The opening link and, with a window, the desktop's browser.
void setUpLinks(platform::AppContext& app, const std::string& link, bool headless);
// Delivers links handed over since the last frame.
void pumpLinks(LinkGate& gate, platform::AppContext& app);
// The descriptors that become readable when a link is handed over.
std::vector<int> linkDescriptors(const LinkGate& gate);

}  // namespace shop
