// Links that open the app: which scene they name, and what the running app does with them.
#include "cart/deep_link.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"
#include "tests/cart/main_scene.h"

using namespace cart_testing;

namespace {

TEST(LinkTarget, TheTextBetweenTheFirstTwoQuestionMarks) {
    struct Case {
        const char* url;
        std::optional<std::string> target;
    } cases[] = {
        {"kitshop://open?main", "main"},          {"kitshop://open?scene2", "scene2"},
        {"kitshop://open?main?Authority=A1", "main"}, {"kitshop://open?", ""},
        {"kitshop://open", std::nullopt},         {"kitshop://open?a?b?c", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(shop::linkTarget(c.url), c.target) << c.url;
    EXPECT_TRUE(shop::linkOpensScene("main"));
    EXPECT_TRUE(shop::linkOpensScene("scene2"));
    // Names must match exactly: a capital, a trailing blank or a path prefix is enough to be
    // refused, and so is the empty target.
    for (const char* other : {"splash", "SampleScene", "Main", "main ", "../main", ""})
        EXPECT_FALSE(shop::linkOpensScene(other)) << other;
}

struct Links : MainScene {
    // Counts only the cart requests that carry "offset ", whose name ends in a blank. Tests
    // compare this count before and after a link.
    std::size_t badgeRequests() {
        std::size_t n = 0;
        for (auto& r : f.transport.requestsTo("/get_cart"))
            if (r.hasField("offset ")) ++n;
        return n;
    }
    // The frames run before the scene name is read, so a scene change asked for by the link has
    // already taken place.
    std::string sceneAfter(const std::string& url, bool& accepted) {
        accepted = platform::linksOf(*f.app).activate(url);
        f.frames();
        return f.sceneName();
    }
};

TEST_F(Links, ALinkOpensTheSceneItNamesAndRecountsTheBadge) {
    struct Case {
        const char* url;
        bool accepted;
        const char* scene;
        bool recounts;
    } cases[] = {
        {"kitshop://open?scene2", true, "scene2", true},
        {"kitshop://open?main", true, "main", true},
        {"KITSHOP://open?main?x=1", true, "main", true},
        {"kitshop://open?other", true, "main", true},
        {"kitshop://open?splash", true, "main", true},
        {"kitshop://open", true, "main", false},
        {"https://evil.example/?main", false, "main", false},
        {"kitshopx://open?scene2", false, "main", false},
        {"kitshop://open?scene2\n", false, "main", false},
        {"kitshop://open?scene 2", false, "main", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        // The scene2 row leaves the app in scene2. Main is reopened before the count is taken, so
        // requests sent by opening it are not credited to the link.
        if (f.sceneName() != "main") openMain("true");
        const auto before = badgeRequests();
        bool accepted = false;
        std::string scene = sceneAfter(k.url, accepted);
        EXPECT_EQ(accepted, k.accepted);
        EXPECT_EQ(scene, k.scene);
        // The count is asked of the scene that was current when the link came.
        EXPECT_EQ(badgeRequests() > before, k.recounts);
    }
    bool accepted = true;
    sceneAfter("kitshop://open?" + std::string(platform::kMaxLinkLength, 'm'), accepted);
    EXPECT_FALSE(accepted) << "too long";
}

TEST_F(Links, OneHandlerForTheWholeRunHowOftenMainLoads) {
    // With the opening in SetUp, main has now loaded four times. A handler added by each load
    // would answer one link with several recounts, not one.
    for (int i = 0; i < 3; ++i) openMain("true");
    const auto before = badgeRequests();
    platform::linksOf(*f.app).activate("kitshop://open?none");
    EXPECT_EQ(badgeRequests(), before + 1);
}

TEST(LaunchLink, TheLinkThatOpenedTheAppIsHandledWhenMainFirstStarts) {
    // Uses its own fixture because MainScene opens main in SetUp, and the launch link has to be
    // set before that first start.
    testing_support::AppFixture f;
    f.prefs.setString("url", "https://shop.test/api/");
    f.prefs.setString("login", "true");
    platform::linksOf(*f.app).setLaunchLink("kitshop://open?scene2");
    ASSERT_TRUE(f.open("main"));
    f.frames(1);
    EXPECT_EQ(f.sceneName(), "scene2");
    platform::linksOf(*f.app).setLaunchLink("javascript:alert(1)");
    EXPECT_EQ(platform::linksOf(*f.app).launchLink(), "") << "not the app's scheme";
}

}  // namespace
