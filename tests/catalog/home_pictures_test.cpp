// The home feed's pictures: a list's downloads are under way together, each card still
// gets its own record's picture in reply order, and pictures that come after their list
// was given up are dropped without touching anything.
#include "tests/catalog/catalog_fixture.h"

#include <algorithm>
#include <thread>

#include "platform/widgets/carousel.h"

using namespace catalog_test;
using platform::Node;

namespace {

constexpr const char* kPopular = "canvas/content/home/scroll/feed/popular/scroll/cards";
constexpr const char* kSlides = "canvas/content/home/scroll/feed/slides/carousel";

struct HomePictures : CatalogTest {
    void SetUp() override {
        CatalogTest::SetUp();
        for (const char* p : {"/most_selling", "/last_products", "/product_info"})
            f.transport.onPath(p, 200, listReply({}), true);
        f.transport.onPath(".jpg", 200, png, true);  // posters and grid
    }
    Node* popular() { return f.node(kPopular); }
};

// Six cards: all six pictures are asked for before any arrives. They arrive in another
// order, one fails: cards are still made in reply order, card k carries picture k (told
// apart by their widths), and the failed one keeps the template's look.
TEST_F(HomePictures, ASectionsPicturesAreInFlightTogetherAndLandInTheirOwnCards) {
    json slides = json::array();
    for (int i = 1; i <= 3; ++i) slides.push_back({{"img1", {"https://pics.test/s" + std::to_string(i) + ".png"}}});
    f.transport.onPath("get_SlideShow", 200, json{{"status", "200"}, {"data", slides}}.dump(), true);
    openMain();
    f.frames();
    answer("/popular", listReply(records(6)));
    f.frames();
    EXPECT_EQ(picturesInFlight(), (std::vector<std::string>{"100.png", "101.png", "102.png", "103.png", "104.png",
                                                            "105.png", "s1.png", "s2.png", "s3.png"}));
    ASSERT_EQ(popular()->childCount(), 1u) << "no card before its picture";

    for (int k : {5, 4, 2}) answerPicture(std::to_string(100 + k) + ".png", 200, makePng(20 + k, 10));
    answerPicture("103.png", 404, "not here");
    f.frames();
    EXPECT_EQ(popular()->childCount(), 1u) << "the first card waits for its own picture";
    answerPicture("100.png", 200, makePng(20, 10));
    f.frames();
    ASSERT_EQ(popular()->childCount(), 2u) << "the first card, the second still on its way";
    EXPECT_EQ(widthOf(popular()->child(1)->child(5)), 20);
    answerPicture("101.png", 200, makePng(21, 10));
    f.frames();
    ASSERT_EQ(popular()->childCount(), 7u) << "the rest were already in";
    for (int k : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(widthOf(popular()->child(k + 1)->child(5)), 20 + k) << "card " << k;
        EXPECT_EQ(text(popular()->child(k + 1)->child(2)), "کیت " + std::to_string(100 + k));
    }
    const int placeholder = widthOf(popular()->child(4)->child(5));
    EXPECT_TRUE(placeholder < 20 || placeholder > 25) << "the failed picture's card shows no other card's picture";

    // Slides: the same, in the carousel.
    for (int i : {3, 1, 2}) answerPicture("s" + std::to_string(i) + ".png", 200, makePng(30 + i, 10));
    f.frames();
    auto* carousel = f.node(kSlides)->get<platform::widgets::Carousel>();
    ASSERT_EQ(carousel->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(widthOf(carousel->content()->child(static_cast<std::size_t>(i))->child(0)), 31 + i) << "slide " << i;
}

// A list given up while its pictures are still coming: the section's task stopped, or the
// scene left (reopened), with the pictures downloading or already decoding on a worker.
// The downloads are cancelled, late decodes are dropped, and nothing lands anywhere.
TEST_F(HomePictures, PicturesOfAListGivenUpAreDroppedSafely) {
    f.transport.onPath("get_SlideShow", 200, listReply({}), true);
    struct Case {
        const char* what;
        bool leaveScene;
        bool decoding;
    } cases[] = {
        {"task stopped while downloading", false, false},
        {"scene left while downloading", true, false},
        {"scene left while decoding", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.app->pictures().setInline(true);
        openMain();
        f.frames();
        answer("/popular", listReply(records(4)));
        f.frames();
        answerPicture("100.png", 200, makePng(20, 10));
        f.frames();
        ASSERT_EQ(popular()->childCount(), 2u);
        const auto inFlight = f.transport.pending();
        if (c.decoding) {
            // Big enough that the worker is still at it when the scene goes.
            PngSpec big;
            big.width = big.height = 2500;
            big.fill = Fill::Zeros;
            const std::string slow = makePng(big);
            f.app->pictures().setInline(false);
            for (int k = 1; k < 4; ++k) answerPicture(std::to_string(100 + k) + ".png", 200, slow);
            // The transfer step of a frame, without the frame's picture collection.
            f.app->scheduler().resumeTransfers(f.transport.takeFinished());
            ASSERT_EQ(f.app->pictures().pending(), 3u) << "three decodes under way";
        }
        if (c.leaveScene) {
            openMain();
        } else {
            controller<shop::image>().stopTask("popular");
        }
        EXPECT_EQ(f.app->pictures().pending(), 0u) << "the decodes were given up";
        if (!c.decoding)
            for (auto id : inFlight)
                if (f.transport.request(id).url.starts_with("https://pics.test/"))
                    EXPECT_TRUE(f.transport.wasCancelled(id)) << f.transport.request(id).url;
        if (c.decoding) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        f.frames(3);
        if (c.leaveScene) {
            EXPECT_EQ(popular()->childCount(), 1u) << "the new scene's list waits for its own reply";
        } else {
            EXPECT_EQ(popular()->childCount(), 2u) << "no card after the task was stopped";
        }
        EXPECT_TRUE(picturesInFlight().empty());
    }
}

}  // namespace
