// Every icon a scene file names exists and draws something.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/render/icons.h"

namespace {

// Searches the scene files as plain text, without parsing them. The set keeps an icon used in
// several places from being drawn more than once.
std::set<std::string> iconsNamedInScenes() {
    std::set<std::string> names;
    std::regex icon("\"icon:([A-Za-z0-9_]+)\"");
    for (auto& e : std::filesystem::recursive_directory_iterator(SHOP_SOURCE_ASSETS "/scenes")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Group 1 is the name without its quotes and prefix, the form drawIcon takes.
        for (std::sregex_iterator it(text.begin(), text.end(), icon), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
}

TEST(Icons, EveryIconOfTheScenesDrawsAndUnknownNamesGiveNothing) {
    auto names = iconsNamedInScenes();
    // With no names found, the loop below would pass without checking a single icon.
    ASSERT_FALSE(names.empty());
    for (auto& name : names) {
        auto pic = platform::render::drawIcon(name, 64);
        ASSERT_NE(pic, nullptr) << "no icon \"" << name << "\"";
        std::size_t inked = 0;
        // A pixel counts as inked when its top byte is over half. The two limits below then rule
        // out both a nearly blank picture and a full one.
        for (auto px : pic->pixels) inked += (px >> 24) > 128;
        EXPECT_GT(inked, 64u) << name;
        EXPECT_LT(inked, pic->pixels.size()) << name << " is a filled square";
    }
    EXPECT_EQ(platform::render::drawIcon("no-such-icon"), nullptr);
}

}  // namespace
