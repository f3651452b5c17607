#pragma once
// The main scene opened for the tab, back key and favourites tests, with the interface
// shown as a customer sees it once the home feed is in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cart/click.h"
#include "cart/tab_icons.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace cart_testing {

using platform::Node;

inline constexpr const char* kHomeIcon = "canvas/tabbar/tabs/home/icon";
inline constexpr const char* kCartIcon = "canvas/tabbar/tabs/cart/icon";
inline constexpr const char* kAccountIcon = "canvas/tabbar/tabs/account/icon";
inline constexpr const char* kFavouritesIcon = "canvas/tabbar/tabs/favourites/icon";
// The current tab's icon and caption, and every other tab's.
inline constexpr platform::Color kOrange{251, 102, 0, 255};
inline constexpr platform::Color kGrey{153, 153, 153, 255};

struct MainScene : ::testing::Test {
    testing_support::AppFixture f;
    shop::click* c = nullptr;

    void SetUp() override { openMain("true"); }

    void openMain(const std::string& login) {
        f.prefs.setString("url", "https://shop.test/api/");
        f.prefs.setString("login", login);
        f.prefs.setString("userid", login == "true" ? "7" : "");
        ASSERT_TRUE(f.open("main")) << f.app->scenes().lastError();
        f.frames();
        // The home feed reveals the interface once its cards are in; here it is revealed.
        c = f.app->scene()->find<shop::click>();
        ASSERT_NE(c, nullptr);
        f.node("canvas")->setActive(true);
        f.node("loading")->setActive(false);
        c->VideoPlayer->Stop();
        ASSERT_NE(subPanel(6), nullptr) << "the account page carries its six sub-panels";
    }

    // The account pages and overlays the tabs and the back key act on.
    std::vector<std::pair<Node**, const char*>> pageFields() {
        return {{&c->completeinformation, "completeinformation"}, {&c->settingac, "settingac"},
                {&c->addressac, "addressac"}, {&c->backupac, "backupac"}, {&c->myorderobj, "myorderobj"},
                {&c->aboutusac, "aboutusac"}, {&c->newpassword, "newpassword"}, {&c->stateobj, "stateobj"},
                {&c->cityobj, "cityobj"}, {&c->panelconfirmedit, "panelconfirmedit"}, {&c->mainname, "mainname"},
                {&c->names, "names"}, {&c->informationcm, "informationcm"}};
    }

    Node* subPanel(int k) { return c->upmenuaccount->at("0/0/0/" + std::to_string(k)); }
    Node* node(const std::string& path) { return f.node(path); }
    bool shown(const std::string& path) { return node(path) && node(path)->shown(); }
    platform::Color colour(const char* iconPath) { return node(iconPath)->get<platform::Image>()->color; }
    void tap(const std::string& path) { node(path)->get<platform::Button>()->tap(); }
    void back() {
        f.app->pressBack();
        f.frames();
    }
    void openCart() { shop::paintTab(c->bagimage, kOrange); }
};

}  // namespace cart_testing
