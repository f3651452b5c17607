// The menu's web pages and channels: each button hands its setting's address to the
// browser service; anything but a web address is refused there.
#include <gtest/gtest.h>

#include "platform/links/browser.h"
#include "platform/loop/app_context.h"
#include "platform/scene/ui.h"
#include "shell/links.h"
#include "tests/support/app_fixture.h"

namespace {

// Counts what actually reached the outside opener.
struct CountingBrowser : platform::Browser {
    // Addresses in the order they were launched, repeats included. Refused ones are missing here
    // but do appear in opened(), and the tests compare the two.
    std::vector<std::string> launched;
    // Stands at the very end of the path, after the service has checked the address. It reports
    // success without starting a real browser.
    bool launch(const std::string& url) override {
        launched.push_back(url);
        return true;
    }
};

// Opens "info" with the counting browser installed in place of a real one. The app takes ownership
// of the browser; `browser` is a plain pointer for looking at it and must not be deleted or used
// after the app is gone.
struct Links : ::testing::Test {
    testing_support::AppFixture f;
    CountingBrowser* browser = nullptr;
    void SetUp() override {
        // Set before the scene opens, so that the web host is in place for whatever reads it. The
        // expected addresses below are built on this value.
        f.settings.set("webHost", "https://kit.example/");
        auto b = std::make_unique<CountingBrowser>();
        // Taken before the move, since `b` is empty afterwards.
        browser = b.get();
        platform::installBrowser(*f.app, std::move(b));
        ASSERT_TRUE(f.open("info"));
        f.frames();
    }
    // Gives null for a missing node, so callers can assert on the result instead of crashing on
    // the path.
    template <class T>
    T* on(const char* path) {
        auto* n = f.node(path);
        return n ? n->get<T>() : nullptr;
    }
};

TEST_F(Links, EveryOperationOpensItsSettingsAddressThroughTheService) {
    auto* root = f.node("canvas");
    struct Case {
        const char* setting;
        const char* expected;  // with the defaults and the web host above
        std::function<void()> press;
    };
    auto* s = root->get<shop::socialmedia>();
    auto* l = root->get<shop::link>();
    // The presses below call through both pointers, so the test has to stop here if either is
    // null.
    ASSERT_TRUE(s && l);
    Case cases[] = {
        {"linkTelegram", "https://t.me/kitshop_demo", [&] { s->telegram(); }},
        {"linkInstagram", "https://www.instagram.com/kitshop_demo/", [&] { s->insta(); }},
        {"linkBale", "https://ble.ir/kitshop_demo", [&] { s->bale(); }},
        {"linkSoroush", "https://splus.ir/kitshop_demo", [&] { s->soroush(); }},
        {"linkAparat", "https://www.aparat.com/kitshop_demo", [&] { s->aparat(); }},
        {"linkWebsite", "https://kit.example/", [&] { s->website(); }},
        {"linkUpdate", "https://kit.example/download/shopclient-latest.tar.gz", [&] { s->updateavalabi(); }},
        {"linkAppPage", "https://kit.example/app", [&] { l->tutorialLink(); }},
        {"linkTerms", "https://kit.example/about_us/15", [&] { l->termsLink(); }},
        {"linkWebsite", "https://kit.example/", [&] { l->aboutUs(); }},
    };
    // Grows by one address per press and is compared with the whole launched list, so an extra
    // launch, a missing one or a wrong order fails at the press that caused it.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        c.press();
        expected.push_back(c.expected);
        EXPECT_EQ(browser->launched, expected) << c.setting;
    }

    // A setting changed at run time is what the next press opens; other schemes never
    // reach the opener.
    for (const auto& c : cases) {
        // No scene is reopened after the change, so a press that used an address remembered from
        // opening would fail.
        f.settings.set(c.setting, "https://other.example/x");
        c.press();
        EXPECT_EQ(browser->launched.back(), "https://other.example/x") << c.setting;
        for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "kitshop://open", "ftp://kit.example/"}) {
            // Taken anew for each bad address: the launched count must stay put while opened()
            // gains the address, which shows that the refusal happens in the service and not in
            // the button.
            const auto before = browser->launched.size();
            f.settings.set(c.setting, bad);
            c.press();
            EXPECT_EQ(browser->launched.size(), before) << c.setting << " " << bad;
            EXPECT_EQ(browser->opened().back(), bad);  // handed over, and refused
        }
        // Puts the default back, so the last bad address does not stay in a setting that another
        // row also uses, as "linkWebsite" is.
        f.settings.set(c.setting, shop::defaultSettings().at(c.setting));
    }
}

TEST_F(Links, ALinkButtonMayNameOtherSettings) {
    auto* l = f.node("canvas")->get<shop::link>();
    // url2 holds the name of a setting, not an address. termsLink looks that name up, so it now
    // opens the Telegram channel.
    l->url2 = "linkTelegram";
    l->termsLink();
    EXPECT_EQ(browser->launched, std::vector<std::string>{"https://t.me/kitshop_demo"});
}

TEST_F(Links, TheDrawersProductPagesAndTheArCatalogue) {
    ASSERT_TRUE(f.open("main"));
    f.frames();
    auto* ls = f.node("canvas/navobj")->get<shop::links>();
    ASSERT_NE(ls, nullptr);
    ls->khajo();
    ls->alighapou();
    EXPECT_EQ(browser->launched, (std::vector<std::string>{"https://kit.example/SingleProduct/Index/2050",
                                                           "https://kit.example/SingleProduct/Index/2045"}));
    // Unlike the product pages, this changes the scene inside the app, so the launched count stays
    // at the 2 from above.
    ls->reload();
    f.frames();
    EXPECT_EQ(f.sceneName(), "asset");
    EXPECT_EQ(browser->launched.size(), 2u);
}

}  // namespace
