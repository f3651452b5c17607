// The catalog controllers take their screens' fields from holders in the screen files;
// tools still find each field under the controller's own class.
#include <gtest/gtest.h>

#include "platform/scene/behaviour.h"
#include "tests/support/app_fixture.h"

namespace {

TEST(CatalogFields, EachControllerAnswersForTheFieldsItsScreenHolds) {
    testing_support::AppFixture f;
    ASSERT_TRUE(f.open("main")) << f.app->scenes().lastError();
    f.frames();
    struct Case {
        const char* controller;
        const char* field;
        const char* holder;
    } cases[] = {
        {"image", "popularcontianer", "imageFields"},
        {"getproduct", "shopcontianer", "getproductFields"},
        {"search", "mainsearchinput", "searchFields"},
        {"productinfo", "informationobjext", "productinfoFields"},
    };
    for (auto& c : cases) {
        auto* controller = f.app->scene()->behaviourByClass(c.controller);
        auto* holder = f.app->scene()->behaviourByClass(c.holder);
        ASSERT_NE(controller, nullptr) << c.controller;
        ASSERT_NE(holder, nullptr) << c.holder;
        ASSERT_NE(holder->fieldNode(c.field), nullptr) << c.holder << "." << c.field;
        EXPECT_EQ(controller->fieldNode(c.field), holder->fieldNode(c.field)) << c.controller << "." << c.field;
    }
}

}  // namespace
