// Logout forgets the customer on this phone and starts the main scene afresh.
#include "platform/loop/app_context.h"
#include "tests/cart/main_scene.h"

using namespace cart_testing;

namespace {

TEST_F(MainScene, LogoutClearsTheCustomerKeysOnlyAndReopensMainLoggedOut) {
    // Keys are cleared by exact name, not by prefix: "state" and "city" go, while "stateid" and
    // "cityid" stay.
    const char* cleared[] = {"takhfifcode", "fname", "lname", "state", "city", "address", "email",
                             "username", "userid", "regid", "state_name", "city_name"};
    const char* kept[] = {"code_posti", "upro_tell", "stateid", "cityid", "phone", "productinformationtxt"};
    for (auto* k : cleared) f.prefs.setString(k, "value");
    for (auto* k : kept) f.prefs.setString(k, "kept");
    f.prefs.setString("password", "secret-pass");
    f.prefs.setInt("sumcount", 4);
    // Starts from a value other than the "2" expected afterwards, so the write by logout is
    // visible.
    f.prefs.setString("firsttime", "0");
    Node* badge = node("canvas/tabbar/tabs/cart/badge");
    badge->setActive(true);
    badge->child(0)->get<platform::Text>()->set("4");
    // Puts the account menu in its logged-in arrangement, the reverse of what logout must leave.
    c->upmenuaccount->child(0)->setActive(false);
    c->upmenuaccount->child(1)->setActive(true);
    const auto requestsBefore = f.transport.requests().size();

    c->logout();

    for (auto* k : cleared) EXPECT_EQ(f.prefs.getString(k), "") << k;
    for (auto* k : kept) EXPECT_EQ(f.prefs.getString(k), "kept") << k;
    EXPECT_EQ(f.prefs.getString("password"), "secret-pass") << "the remembered password is not a logout key";
    EXPECT_EQ(f.prefs.getInt("sumcount"), 0);
    EXPECT_EQ(f.prefs.getString("firsttime"), "2");
    EXPECT_EQ(f.prefs.getString("login"), "false");
    EXPECT_FALSE(badge->activeSelf());
    EXPECT_EQ(badge->child(0)->get<platform::Text>()->text, "");
    EXPECT_TRUE(c->upmenuaccount->child(0)->activeSelf());
    EXPECT_FALSE(c->upmenuaccount->child(1)->activeSelf());
    // The change of scene is only pending here. Until the frames run, c and badge still belong to
    // the scene that was logged out, which is why their checks come first.
    EXPECT_EQ(f.app->scenes().pending(), "main");
    EXPECT_EQ(f.transport.requests().size(), requestsBefore) << "logout asks nothing of the shop";

    c->information->setActive(true);  // a product left open on the old scene
    f.frames();
    EXPECT_EQ(f.sceneName(), "main");
    // The scene has been replaced, so click is looked up afresh. From here on c and badge point
    // into the old scene and must not be used.
    ASSERT_NE(f.app->scene()->find<shop::click>(), nullptr);
    EXPECT_FALSE(node("canvas/content/information")->activeSelf()) << "the scene starts afresh from its file";
}

}  // namespace
