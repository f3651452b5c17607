// The product detail panel: its texts, buttons, comments, and how it reloads and gives
// up when the network is gone.
#include "tests/catalog/catalog_fixture.h"
#include "shell/ExampleScene.h"

#include "platform/widgets/carousel.h"

using namespace catalog_test;
using platform::Node;

namespace {

constexpr const char* kBody = "canvas/content/information/scroll/main/body";

// A favourite with every part of the panel filled except bana and citys_name, which are left empty
// so that a test can see their lines hidden. It has two gallery pictures and one wide related
// product.
json fullProduct() {
    json p = record("148", true);
    p.update({{"pro_indentiy_Code", "MK-148"}, {"tedad_ghete", "120"}, {"abad", "30×20"}, {"pro_type", "1"},
              {"jens", "چوب"}, {"bana", ""}, {"citys_name", ""}, {"pro_age", "۸+"}, {"ar_link", "https://web.test/a.bundle"},
              {"img_gallery1", {"https://pics.test/g1.png", "https://pics.test/g2.png"}},
              {"mortabet1", {{{"id", "150"}, {"name", "کیت ۱۵۰"}, {"is_big", "1"}, {"img", "https://pics.test/r150.png"}}}}});
    return p;
}

struct ProductPanel : CatalogTest {
    void SetUp() override {
        CatalogTest::SetUp();
        openQuietMain("148");
        picturesServed();
        // Taken last in SetUp, after the home has made its own product requests, so that infoSent
        // counts only what the panel sends.
        homeInfoRequests = sent("/product_info");
    }
    std::size_t homeInfoRequests = 0;  // the home grid's own
    std::size_t infoSent() const { return sent("/product_info") - homeInfoRequests; }
    shop::productinfo& panel() { return controller<shop::productinfo>(); }
    Node* body(const std::string& rest) { return f.node(std::string(kBody) + "/" + rest); }
    std::string line(int k) { return text(body("details/mainbg")->child(k)); }
};

TEST_F(ProductPanel, ShowsTheProductsTextsButtonsAndRelatedRow) {
    // The AR button needs this to be 1 as well as a link in the record, so it is set before the
    // panel opens.
    f.prefs.setInt("unsupport", 1);
    f.settings.set("productKindTitle", "کیت");
    panel().test();
    EXPECT_FALSE(f.node("canvas")->activeSelf()) << "behind the loading video until the reply";
    auto info = f.transport.requestsTo("/product_info").back();
    EXPECT_EQ(info.field("id"), "148");
    EXPECT_EQ(info.field("user_id"), "7");
    answer("/product_info", oneReply(fullProduct()));
    f.frames(6);
    EXPECT_TRUE(f.node("canvas")->activeSelf());
    EXPECT_EQ(text(body("details/name")), "کیت 148");
    // The details are found by their position under mainbg, so moving a line in the template
    // changes which index a check must use.
    EXPECT_EQ(line(0), "کد محصول: MK-148");
    // pro_type "1" reads as the medium level.
    EXPECT_EQ(line(3), "میزان دشواری: متوسط");
    EXPECT_FALSE(body("details/mainbg")->child(5)->activeSelf()) << "empty kind";
    EXPECT_FALSE(body("details/mainbg")->child(6)->activeSelf()) << "empty city";
    EXPECT_TRUE(body("details/mainbg")->child(7)->activeSelf());
    // The title is put together from the productKindTitle setting, the record's material and its
    // name, in that order.
    EXPECT_EQ(text(body("details/buyobj")->child(0)), "کیت چوب کیت 148");
    // The panel's price line has a label in front and no currency word after it, unlike the price
    // on the list cards.
    EXPECT_EQ(text(body("details/buyobj")->child(1)), "قیمت: 120,000");
    EXPECT_TRUE(body("gallery")->child(6)->activeSelf()) << "a favourite shows the remove button";
    EXPECT_FALSE(body("gallery")->child(5)->activeSelf());
    EXPECT_EQ(body("gallery/slides")->childCount(), 2u);
    EXPECT_EQ(body("gallery/dots")->childCount(), 2u);
    EXPECT_TRUE(body("gallery/ar")->activeSelf());
    // The reply handler stores the link in the preferences; the AR button later downloads whatever
    // is stored there.
    EXPECT_EQ(f.prefs.getString("arcoreurl"), "https://web.test/a.bundle");
    EXPECT_TRUE(body("relatedheading")->activeSelf());
    ASSERT_EQ(body("related/list")->childCount(), 1u);
    Node* tile = body("related/list")->child(0);
    EXPECT_EQ(text(tile->child(1)), "کیت ۱۵۰");
    EXPECT_EQ(tile->child(0)->rect.sizeDelta, (platform::Vec2{376, 188}));

    // Reopening empties the related row at once, before the new reply, so the tapped tile is no
    // longer in the list afterwards.
    tap(tile);  // a related tile reopens the panel for its product
    EXPECT_EQ(f.transport.requestsTo("/product_info").back().field("id"), "150");
    EXPECT_EQ(body("related/list")->childCount(), 0u);
}

TEST_F(ProductPanel, ATapOnAGallerySlideChoosesIt) {
    panel().test();
    answer("/product_info", oneReply(fullProduct()));
    f.frames(6);
    auto* gallery = body("gallery")->get<platform::widgets::Carousel>();
    ASSERT_EQ(body("gallery/slides")->childCount(), 2u);
    // The chosen slide and the current one are kept apart: the carousel starts by showing slide 0,
    // but chosen stays -1 until a tap.
    EXPECT_EQ(gallery->chosen(), -1);
    EXPECT_EQ(gallery->current(), 0);
    tap(body("gallery/slides")->child(1));
    EXPECT_EQ(gallery->chosen(), 1);
    EXPECT_EQ(gallery->current(), 1);
    // Going back to slide 0 shows that a chosen 0 differs from the untouched state of -1.
    tap(body("gallery/slides")->child(0));
    EXPECT_EQ(gallery->chosen(), 0);
    EXPECT_EQ(gallery->current(), 0);
}

TEST_F(ProductPanel, ArButtonNeedsALinkAndAnArCapablePhone) {
    struct Case {
        const char* link;
        int unsupport;
        bool shown;
    };
    // A link of one character is no link, whatever its bytes: "آ" is two bytes in UTF-8.
    for (const Case c : {Case{"https://web.test/a.bundle", 1, true}, Case{"x", 1, false}, Case{"آ", 1, false},
                         Case{"ab", 1, true}, Case{"https://web.test/a.bundle", 0, false}}) {
        f.prefs.setInt("unsupport", c.unsupport);
        json p = fullProduct();
        p["ar_link"] = c.link;
        // With the related products taken out, the heading must go too instead of standing over an
        // empty row.
        p["mortabet1"] = json::array();
        panel().test();
        answer("/product_info", oneReply(p));
        f.frames(6);
        EXPECT_EQ(body("gallery/ar")->activeSelf(), c.shown) << c.link << " " << c.unsupport;
        EXPECT_FALSE(body("relatedheading")->activeSelf()) << "no related products";
    }
}

// The AR control turns its icon into the progress bar and starts the download of the
// link the panel stored.
TEST_F(ProductPanel, TheArButtonShowsItsProgressAndFetchesTheStoredLink) {
    f.prefs.setInt("unsupport", 1);
    panel().test();
    answer("/product_info", oneReply(fullProduct()));
    f.frames(6);
    ASSERT_TRUE(body("gallery/ar")->shown());
    tap(body("gallery/ar"));
    EXPECT_FALSE(body("gallery/ar/icon")->activeSelf());
    EXPECT_TRUE(body("gallery/progress")->activeSelf());
    auto gets = f.transport.requestsTo("/a.bundle");
    ASSERT_EQ(gets.size(), 1u);
    // The stored link is requested as it is, without the API address put in front.
    EXPECT_EQ(gets[0].url, "https://web.test/a.bundle");
}

TEST_F(ProductPanel, LoggedOutTheFavouriteAndCommentButtonsAskToLogIn) {
    f.prefs.setString("login", "false");
    panel().test();
    answer("/product_info", oneReply(fullProduct()));
    f.frames(2);
    // The record says favourite, but a logged-out customer sees the add button, by the same rule
    // as on the product tiles.
    EXPECT_TRUE(body("gallery")->child(5)->activeSelf()) << "is_fave true, but logged out";
    tap(body("gallery")->child(5));
    EXPECT_TRUE(f.node("canvas/panels/loginquestion")->activeSelf());
    // Both buttons use the same question panel, which is still open from the first tap. The text
    // is therefore checked after this tap, to show that it was replaced by the comment wording.
    tap(body("commentbox/send"));
    EXPECT_EQ(text(f.node("canvas/panels/loginquestion")->at("0/1")), "برای افزودن نظر،ابتدا باید وارد حساب کاربری شوید.");
    EXPECT_EQ(sent("/set_cm"), 0u);
    EXPECT_EQ(sent("/favourite"), 0u);
}

TEST_F(ProductPanel, CommentsReadAsPlainTextWithTheWriterOnItsOwnLineInBothViews) {
    f.settings.set("adminReplyLabel", "فروشگاه");
    // The first comment mixes the things the cleaning must handle: tags, entities, repeated
    // spaces, a line break inside the text and a trailing non-breaking space. The second has an
    // empty admin reply.
    const std::string reply = listReply({
        {{"name", "حسین کریمی"},
         {"text", "<p>راهنمای&nbsp;ساخت   خیلی\n خوب بود&nbsp;</p><p>ممنون &amp; سپاس</p>"},
         {"admin_cm", "<p>خواهش می&zwnj;کنیم</p>"}},
        {{"name", "علی"}, {"text", "خوب"}, {"admin_cm", ""}},
    });
    // Each run of spaces, line breaks and non-breaking spaces becomes one space, and the end is
    // trimmed. The border between two paragraphs also becomes a space, so the only line break left
    // is the one after the writer's name.
    const std::string first = "حسین کریمی\nراهنمای ساخت خیلی خوب بود ممنون & سپاس";
    // The zero-width non-joiner is decoded and kept, not treated as a space, because it is part of
    // how the Persian word is written.
    const std::string answerLine = "  فروشگاه: خواهش می\u200cکنیم";
    panel().test();
    // Opening the panel asks for the comments by itself, in a request separate from the product's.
    auto request = f.transport.requestsTo("/get_cm").back();
    EXPECT_EQ(request.field("id"), "148");
    answer("/get_cm", reply);
    f.frames();
    Node* list = body("comments/list");
    // A comment with an admin reply takes three nodes and one without takes two, so 3 + 2 = 5: an
    // empty reply adds no line.
    ASSERT_EQ(list->childCount(), 5u) << "comment, reply, separator; comment, separator";
    EXPECT_EQ(text(list->child(0)), first);
    EXPECT_EQ(text(list->child(1)), answerLine);
    EXPECT_EQ(list->child(2)->name(), "separator");
    EXPECT_EQ(text(list->child(3)), "علی\nخوب");

    tap(body("comments/header/all"));
    EXPECT_TRUE(f.node("canvas/content/information/allcomments")->activeSelf());
    // The full view makes its own comment request instead of copying the short list, so it needs a
    // reply of its own.
    answer("/get_cm", reply);
    f.frames();
    Node* more = f.node("canvas/content/information/allcomments/scroll/list");
    ASSERT_EQ(more->childCount(), 5u);
    EXPECT_EQ(text(more->child(0)), first);
    EXPECT_EQ(text(more->child(1)), answerLine);
}

TEST_F(ProductPanel, ARejectedCommentStaysInTheBoxAnAcceptedOneIsCleared) {
    panel().test();
    answer("/product_info", oneReply(fullProduct()));
    f.frames(2);
    auto& box = *body("commentbox/field/input")->get<platform::InputField>();
    box.setText("کیت خوبی است");
    tap(body("commentbox/send"));
    EXPECT_EQ(f.transport.requestsTo("/set_cm").back().field("txt"), "کیت خوبی است");
    // The refusal is the status inside the reply body. The text must survive it so that the
    // customer can send again without retyping.
    answer("/set_cm", oneReply(json::object(), "500"));
    f.frames();
    EXPECT_EQ(box.text, "کیت خوبی است");
    // The second send uses the text that was kept; only the reply with status "200" empties the
    // box and opens the confirmation.
    tap(body("commentbox/send"));
    answer("/set_cm", oneReply(json::object(), "200"));
    f.frames();
    EXPECT_EQ(box.text, "");
    EXPECT_TRUE(f.node("canvas/content/information/commentconfirm")->activeSelf());
}

// With no network, a repeating check of about two seconds reopens the panel, and each reopening
// sends one more product request.
TEST_F(ProductPanel, WithoutNetworkThePanelReopensItselfThenGivesUp) {
    f.network.setReachable(false);
    panel().test();
    EXPECT_EQ(infoSent(), 1u);
    // The first opening counts towards the limit, so there is one reload fewer than kGiveUpAfter.
    // With a limit of 3, for example, checks 1 and 2 would bring the requests to 2 and 3, and the
    // third check would give up.
    for (int reload = 1; reload < shop::productinfo::kGiveUpAfter; ++reload) {
        // Slightly longer than one check interval, so that exactly one check falls into each pass.
        f.run(2.05);
        EXPECT_EQ(infoSent(), 1u + reload) << "check " << reload << " reopens the panel";
        EXPECT_FALSE(f.node("canvas/content/information/panelbroken")->activeSelf());
    }
    // The last check shows the broken-panel notice and must also end the loading state, or the
    // notice would stay behind the hidden canvas.
    f.run(2.05);
    EXPECT_TRUE(f.node("canvas/content/information/panelbroken")->activeSelf());
    EXPECT_TRUE(f.node("canvas")->activeSelf());
    EXPECT_FALSE(f.node("loading")->activeSelf());
    const auto requests = sent("/product_info");
    // Long enough for several more checks, so a check that was still running would show up as
    // extra requests.
    f.run(10);
    EXPECT_EQ(sent("/product_info"), requests) << "no more reloads after giving up";

    // The network is back: the retry opens the product normally.
    f.network.setReachable(true);
    // The network has to be back before the reply is handled, because a reply that arrives offline
    // fills in no texts.
    tap(f.node("canvas/content/information/panelbroken/card/retry"));
    EXPECT_FALSE(f.node("canvas/content/information/panelbroken")->activeSelf());
    answer("/product_info", oneReply(fullProduct()));
    f.frames(2);
    EXPECT_EQ(text(body("details/name")), "کیت 148");
}

TEST_F(ProductPanel, AReplyThatArrivesOfflineRestoresTheInterfaceAndStopsTheCheck) {
    panel().test();
    // The panel opens online and the connection drops before the reply. The handler looks at the
    // network when the reply comes in, so it brings the interface back but leaves the name empty.
    f.network.setReachable(false);
    answer("/product_info", oneReply(fullProduct()));
    f.frames();
    EXPECT_TRUE(f.node("canvas")->activeSelf());
    EXPECT_EQ(text(body("details/name")), "");
    // Longer than one check interval: had the check gone on, it would have reopened the panel and
    // sent a second request.
    f.run(3);
    EXPECT_EQ(infoSent(), 1u) << "the check of this load was stopped";
}

TEST_F(ProductPanel, OpenedOfflineItShowsTheNoConnectionNoticeUntilTheNetworkIsBack) {
    const std::string notice = "canvas/panels/notconnection";
    f.network.setReachable(false);
    panel().test();
    // The notice comes from handling the reply while offline, so the reply has to be delivered
    // even though the network is down.
    answer("/product_info", oneReply(fullProduct()));
    f.frames();
    EXPECT_TRUE(f.node(notice)->activeSelf()) << "the customer is told, not left with an empty panel";

    tap(f.node(notice + "/card/retry"));
    EXPECT_TRUE(f.node(notice)->activeSelf()) << "still offline: the notice stays";
    // An empty pending name means that no scene change was asked for, so the retry has not
    // restarted anything while offline.
    EXPECT_EQ(f.app->scenes().pending(), "");
    // A few more frames make sure that nothing hides the notice later, after the tap itself has
    // been handled.
    f.frames(3);
    EXPECT_TRUE(f.node(notice)->activeSelf());

    f.network.setReachable(true);
    tap(f.node(notice + "/card/retry"));
    EXPECT_FALSE(f.node(notice)->activeSelf());
    // The retry only queues the main scene: no frame has run yet, so the change is still pending
    // here.
    EXPECT_EQ(f.app->scenes().pending(), "main") << "back online, main starts afresh";
}

TEST_F(ProductPanel, ARefreshOnlineShowsNoNoticeAndEndsAfterItsPause) {
    auto* notices = f.app->scene()->find<shop::ExampleScene>();
    ASSERT_NE(notices, nullptr);
    int ended = 0;
    // Counts the calls, so the check after the pause also shows that the end is reported once and
    // not on every frame.
    notices->refreshEnded = [&] { ++ended; };
    notices->RefreshItems();
    EXPECT_FALSE(f.node("canvas/panels/notconnection")->activeSelf());
    // The two steps place the end of the refresh between 1.4 and 1.6 seconds after it began.
    f.run(1.4);
    EXPECT_EQ(ended, 0);
    f.run(0.2);
    EXPECT_EQ(ended, 1);
    f.network.setReachable(false);
    // Offline the notice appears inside the call itself, with no frame or pause in between.
    notices->RefreshItems();
    EXPECT_TRUE(f.node("canvas/panels/notconnection")->activeSelf());
}

}  // namespace
