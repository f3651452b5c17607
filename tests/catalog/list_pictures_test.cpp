// The pictures of the catalogue's lists (category and show-all lists, search results, the
// product panel's gallery and related tiles): all of a list's downloads are under way
// together, each lands on the card made for its own record, a failed one leaves the
// card's placeholder, and pictures of a load that was replaced land nowhere.
#include "tests/catalog/catalog_fixture.h"

#include <algorithm>
#include <functional>

#include "catalog/search_state.h"

using namespace catalog_test;
using platform::Node;

namespace {

constexpr const char* kGrid = "canvas/content/products/list/grid";
constexpr const char* kBody = "canvas/content/information/scroll/main/body";

struct ListPictures : CatalogTest {
    void SetUp() override {
        CatalogTest::SetUp();
        openQuietMain("9");
    }
    Node* grid() { return f.node(kGrid); }
    Node* body(const std::string& rest) { return f.node(std::string(kBody) + "/" + rest); }
};

// Five records per list. All five pictures are asked for before any arrives; they arrive
// out of order and the second fails: entry k shows picture k (told apart by width 20 + k),
// the failed one none of the others'.
TEST_F(ListPictures, AListsPicturesAreInFlightTogetherAndLandOnTheirOwnCards) {
    json gallery = record("148");
    gallery["img_gallery1"] = json::array();
    gallery["mortabet1"] = json::array();
    for (int k = 0; k < 5; ++k) gallery["img_gallery1"].push_back("https://pics.test/s" + std::to_string(k) + ".png");
    json related = record("148");
    related["img_gallery1"] = json::array();
    related["mortabet1"] = json::array();
    for (int k = 0; k < 5; ++k)
        related["mortabet1"].push_back({{"id", std::to_string(150 + k)},
                                        {"name", "کیت"},
                                        {"is_big", "0"},
                                        {"img", "https://pics.test/r" + std::to_string(k) + ".png"}});
    const auto names = [](const std::string& prefix) {
        std::vector<std::string> out;
        for (int k = 0; k < 5; ++k) out.push_back(prefix + std::to_string(k) + ".png");
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* replyPath;
        std::string reply;
        std::vector<std::string> pictures;  // file names of entries 0..4
        std::function<Node*(std::size_t)> pictureOf;
    } cases[] = {
        {"category list", [&] { controller<shop::getproduct>().productclick("1"); }, "/products", listReply(records(5)),
         names("g10"), [&](std::size_t k) { return grid()->child(k)->child(1); }},
        {"show-all list",
         [&] {
             f.prefs.setString("idshowall", "/most_selling");
             controller<shop::getproduct>().startshowall();
         },
         "/most_selling", listReply(records(5)), names("10"), [&](std::size_t k) { return grid()->child(k)->child(1); }},
        {"search results",
         [&] {
             f.app->state().get<shop::catalog::SearchState>().searchbool = false;
             controller<shop::search>().setbool();
         },
         "/search", listReply(records(5)), names("10"), [&](std::size_t k) {
             Node* card = grid()->child(k);
             return card ? card->child(1) : nullptr;
         }},
        {"product gallery", [&] { controller<shop::productinfo>().test(); }, "/product_info", oneReply(gallery),
         names("s"), [&](std::size_t k) { return body("gallery/slides")->child(k)->child(0); }},
        {"related tiles", [&] { controller<shop::productinfo>().test(); }, "/product_info", oneReply(related), names("r"),
         [&](std::size_t k) { return body("related/list")->child(k)->child(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        answer(c.replyPath, c.reply);
        f.frames();
        std::vector<std::string> expected = c.pictures;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(picturesInFlight(), expected) << "every picture asked for before any arrives";

        for (int k : {4, 2, 0, 3}) answerPicture(c.pictures[k], 200, makePng(20 + k, 10));
        answerPicture(c.pictures[1], 404, "not here");
        f.frames();
        for (int k : {0, 2, 3, 4}) EXPECT_EQ(widthOf(c.pictureOf(k)), 20 + k) << "entry " << k;
        const int failed = widthOf(c.pictureOf(1));
        EXPECT_TRUE(failed < 20 || failed > 24) << "the failed entry shows another entry's picture: " << failed;
        EXPECT_TRUE(picturesInFlight().empty());
        controller<shop::getproduct>().deleteall();
    }
}

// A layout change reloads the category while the first load's pictures are still coming:
// those land on no card of the new load, whatever order the two sets arrive in. Choosing
// another category gives up the pictures still on their way.
TEST_F(ListPictures, PicturesOfAReplacedLoadLandOnNoCardOfTheNewOne) {
    auto& list = controller<shop::getproduct>();
    list.productclick("1");
    answer("/products", listReply(records(3)));
    f.frames();
    ASSERT_EQ(picturesInFlight(), (std::vector<std::string>{"g100.png", "g101.png", "g102.png"}));

    list.changedesignsmall();  // does not stop the first load
    std::vector<json> fresh;
    for (int k = 0; k < 3; ++k) fresh.push_back(record(std::to_string(200 + k)));
    answer("/products", listReply(fresh));
    f.frames();
    ASSERT_EQ(grid()->childCount(), 3u);
    for (int k = 0; k < 3; ++k) answerPicture("g" + std::to_string(200 + k) + ".png", 200, makePng(40 + k, 10));
    f.frames();
    for (int k = 0; k < 3; ++k) answerPicture("g" + std::to_string(100 + k) + ".png", 200, makePng(30 + k, 10));
    f.frames();
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(widthOf(grid()->child(k)->child(1)), 40 + static_cast<int>(k)) << "card " << k;
        EXPECT_EQ(text(grid()->child(k)->child(2)), "کیت " + std::to_string(200 + k));
    }

    list.productclick("2");
    answer("/products", listReply(records(2)));
    f.frames();
    const auto inFlight = f.transport.pending();
    ASSERT_EQ(picturesInFlight().size(), 2u);
    list.productclick("3");
    for (auto id : inFlight)
        if (f.transport.request(id).url.starts_with("https://pics.test/"))
            EXPECT_TRUE(f.transport.wasCancelled(id)) << f.transport.request(id).url;
}

}  // namespace
