// "main": the carrier holds the controllers, the screen files bind them; every controller
// answers for its fields under its own class, as tools address them.
#include <gtest/gtest.h>

#include "platform/scene/behaviour.h"
#include "tests/support/app_fixture.h"

namespace {

// Loads the "main" scene and compares, row by row, the node a controller reports for a field with
// the node found by its path. Controllers are looked up by class name and must all sit on the
// "script" node, so a moved controller fails here as well as a renamed path or field.
TEST(MainSceneBinds, EachControllerReachesTheNodesItsScreensName) {
    testing_support::AppFixture f;
    ASSERT_TRUE(f.open("main")) << f.app->scenes().lastError();
    f.frames();
    struct Case {
        const char* controller;
        const char* field;
        const char* node;
    } cases[] = {
        {"click", "homeimage", "canvas/tabbar/tabs/home/icon"},
        {"click", "favoriteobj", "canvas/content/favourites"},
        {"click", "stateobj", "canvas/content/account/pickers/stateobj"},
        {"click", "VideoPlayer", "loading/video"},
        {"click", "script", "script"},
        {"Login", "phoneinputfield", "canvas/content/account/loginregister/scroll/panels/login/card/phone/field"},
        {"Login", "panelinternet", "canvas/panels/internet"},
        {"forgot", "smsfield", "canvas/content/account/loginregister/scroll/panels/forgotsms/card/code/field"},
        {"update", "Email", "canvas/content/account/completeinformation/card/email/field"},
        {"image", "popularcontianer", "canvas/content/home/scroll/feed/popular/scroll/cards"},
        {"image", "loginQuestion", "canvas/panels/loginquestion"},
        {"getproduct", "categotis", "canvas/content/products"},
        {"search", "mainsearchinput", "canvas/searchobj/bar/field/input"},
        {"productinfo", "informationobjext", "canvas/content/information"},
    };
    for (auto& c : cases) {
        auto* controller = f.app->scene()->behaviourByClass(c.controller);
        // Stops the test at the first missing controller, since the lines below use the pointer.
        ASSERT_NE(controller, nullptr) << c.controller;
        EXPECT_EQ(&controller->node(), f.node("script")) << c.controller << " lives on the carrier";
        // Needed before the comparison: if the path and the field both led nowhere, two null
        // pointers would compare equal and the row would pass.
        ASSERT_NE(f.node(c.node), nullptr) << c.node;
        // A field may hold a component instead of a node; fieldNode then answers with the node
        // that carries it, so rows of both kinds compare alike.
        EXPECT_EQ(controller->fieldNode(c.field), f.node(c.node)) << c.controller << "." << c.field;
    }
}

}  // namespace
