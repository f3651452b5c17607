/*
 * Turns text arguments from scene buttons into panel changes: panel picks one of six by number,
 * while show and hide resolve a path through at, which logs a miss and returns null.
 */
#include "account/accountnav.h"

#include <charconv>

#include <spdlog/spdlog.h>

#include "platform/scene/node.h"

namespace shop {

namespace {
constexpr int kSubPanels = 6;
}

void accountnav::bind(platform::Binder& b) {
    b.field("panels", panels);
    b.field("page", page);
    b.action("panel", [this](const std::string& k) { panel(k); });
    b.action("show", [this](const std::string& p) { show(p); });
    b.action("hide", [this](const std::string& p) { hide(p); });
}

void accountnav::panel(const std::string& k) {
    int wanted = 0;
    auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), wanted);
    // The whole text must be a number from 1 to 6. "3" passes; "3a" leaves end before the last
    // character, an empty text sets ec, and "7" is out of range. A refusal leaves the panels
    // unchanged.
    if (ec != std::errc() || end != k.data() + k.size() || wanted < 1 || wanted > kSubPanels) {
        spdlog::warn("accountnav.panel: no sub-panel \"{}\"", k);
        return;
    }
    for (int i = 1; i <= kSubPanels; ++i)
        if (auto* n = panels->child(static_cast<std::size_t>(i))) n->setActive(i == wanted);
}

platform::Node* accountnav::at(const std::string& path) {
    platform::Node* n = page->find(path);
    if (!n) spdlog::warn("accountnav: no node \"{}\" under the account page", path);
    return n;
}

void accountnav::show(const std::string& path) {
    if (auto* n = at(path)) n->setActive(true);
}

void accountnav::hide(const std::string& path) {
    if (auto* n = at(path)) n->setActive(false);
}

}  // namespace shop
