// The development screen's list of AR products: every picture is asked for at once, the
// items are still made in reply order, each with its own product's picture, and one whose
// picture failed keeps the item's placeholder.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ar/downloadasset.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"
#include "tests/support/picture_files.h"
#include "tests/archive/zip_maker.h"

namespace {

using platform::Node;

// Opens the "asset" scene for each test and keeps its list component in `list`. A fatal assertion
// in SetUp stops the test body from running, so the tests use `list` without checking it for null.
struct ArCatalogue : ::testing::Test {
    testing_support::AppFixture f;
    shop::downloadasset* list = nullptr;

    void SetUp() override {
        f.prefs.setString("url", "https://shop.test/api/");
        ASSERT_TRUE(f.open("asset")) << f.app->scenes().lastError();
        f.frames();
        list = f.app->scene()->find<shop::downloadasset>();
        ASSERT_NE(list, nullptr);
    }
    // Gives the first pending transfer with exactly this address. When there is none it records a
    // non-fatal failure and returns a default id, so the calling test keeps running.
    platform::TransferId pendingFor(const std::string& url) {
        for (auto id : f.transport.pending())
            if (f.transport.request(id).url == url) return id;
        ADD_FAILURE() << url << " is not on its way";
        return {};
    }
    // Returns 0 when the element, its Image or the picture itself is missing, so a lookup on an
    // incomplete item fails an expectation instead of crashing.
    static int widthOf(Node* element) {
        auto* img = element ? element->get<platform::Image>() : nullptr;
        return img && img->picture ? img->picture->width : 0;
    }
};

TEST_F(ArCatalogue, PicturesAreInFlightTogetherAndEachItemGetsItsOwn) {
    nlohmann::json records = nlohmann::json::array();
    for (int k = 0; k < 4; ++k)
        records.push_back({{"id", std::to_string(121 + k)},
                           {"name", "کیت " + std::to_string(k)},
                           {"img_gallery", "https://pics.test/ar" + std::to_string(k) + ".png"}});
    list->startproduct();
    const auto sent = f.transport.requestsTo("/products");
    ASSERT_EQ(sent.size(), 1u);
    f.transport.reply(sent[0].id, 200, nlohmann::json{{"status", "200"}, {"data", records}}.dump());
    f.frames();
    std::vector<platform::TransferId> ids;
    // No picture has been answered yet, so finding all four addresses pending proves the downloads
    // run side by side and not one after another.
    for (int k = 0; k < 4; ++k) ids.push_back(pendingFor("https://pics.test/ar" + std::to_string(k) + ".png"));
    EXPECT_EQ(list->shopcontianer->childCount(), 0u) << "no item before its picture";

    // Each width names its product: picture k is 20 + k pixels wide, so 23 can only be product 3.
    // The replies arrive out of order, with product 1 failing, to separate arrival order from list
    // order.
    f.transport.reply(ids[3], 200, test_pictures::makePng(23, 10));
    f.transport.reply(ids[1], 404, "not here");
    f.transport.reply(ids[2], 200, test_pictures::makePng(22, 10));
    f.frames();
    EXPECT_EQ(list->shopcontianer->childCount(), 0u) << "the first item waits for its own picture";
    // The first picture was the only one outstanding; its arrival releases all four items,
    // including the one whose download ended in 404.
    f.transport.reply(ids[0], 200, test_pictures::makePng(20, 10));
    f.frames();
    ASSERT_EQ(list->shopcontianer->childCount(), 4u);
    for (std::size_t k : {0u, 2u, 3u}) {
        Node* item = list->shopcontianer->child(k);
        EXPECT_EQ(widthOf(item->child(0)), 20 + static_cast<int>(k)) << "item " << k;
        EXPECT_EQ(item->child(1)->get<platform::Text>()->text, "کیت " + std::to_string(k));
    }
    // The four products own the widths 20 to 23, so a value outside that range, including 0 for no
    // picture, means no neighbour's picture slipped into this item.
    const int failed = widthOf(list->shopcontianer->child(1)->child(0));
    EXPECT_TRUE(failed < 20 || failed > 23) << "the failed item shows another product's picture: " << failed;
}

}  // namespace

namespace {

// A host may serve a bundle whose index lists no scene: the development screen opens
// nothing and stays, where it used to open the first of an empty list.
TEST_F(ArCatalogue, ABundleWithoutASceneOpensNothing) {
    const std::string sceneless = testing_support::makeZipArchive({
        {"bundle.json", R"({"format": 1, "assets": [{"name": "textures/kit.png", "kind": "texture"}], "scenes": []})"},
        {"textures/kit.png", test_pictures::makePng(4, 4)},
    });
    f.transport.onPath("/planes.bundle", 200, sceneless);
    list->loadarcore();
    f.frames(5);
    EXPECT_EQ(f.sceneName(), "asset");
    EXPECT_EQ(list->bundle, nullptr);
}

}  // namespace
