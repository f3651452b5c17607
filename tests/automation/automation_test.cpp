// The automation channel against a real app: a scene file on disk, the real frame loop,
// renderer and input routing. Only the network is a test double.
#include "platform/automation/automation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/links/browser.h"
#include "platform/links/link_hub.h"
#include "platform/render/app_binding.h"
#include "platform/scene/drag.h"
#include "platform/render/png_picture.h"
#include "tests/automation/demo_app.h"

namespace platform::automation {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Recorder;

struct AutomationApp : ::testing::Test {
    test::DemoApp demo{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path& dir = demo.dir;
    std::unique_ptr<AppContext>& app = demo.app;
    render::Renderer renderer{360, 640};
    render::InputRouter router;
    std::vector<std::string> out;
    Automation automation{[this](const std::string& l) { out.push_back(l); }, &renderer};
    int framesRun = 0;

    void SetUp() override {
        render::attachToApp(*app, router, renderer);
        ASSERT_TRUE(demo.open()) << app->scenes().lastError();
        frame();
    }
    void frame() {
        demo.frame();
        ++framesRun;
    }
    // Feeds a line and runs frames, stepping the channel between them, until it answers.
    json run(const std::string& line) {
        std::size_t before = out.size();
        automation.feedLine(line);
        // Frames are quick here; "wait" counts real time, so the bound is in real time too.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            automation.step(*app);
            if (out.size() > before) break;
            frame();
        }
        EXPECT_EQ(out.size(), before + 1) << line;
        return out.size() > before ? json::parse(out.back()) : json();
    }
    Recorder& recorder() { return *app->scene()->find<Recorder>(); }
};

TEST_F(AutomationApp, AnswersSceneGetAndDump) {
    EXPECT_EQ(run("scene"), (json{{"ok", true}, {"scene", "demo"}}));

    json go = run("get canvas/go");
    EXPECT_EQ(go["path"], "canvas/go");
    EXPECT_EQ(go["shown"], true);
    EXPECT_EQ(go["color"], (json{251, 102, 0, 255}));
    EXPECT_EQ(go["interactable"], true);
    EXPECT_EQ(go["children"], 1);
    EXPECT_FALSE(go.contains("text"));

    json title = run("get Recorder.title");
    EXPECT_EQ(title["text"], "خوش آمدید");
    EXPECT_FALSE(title.contains("interactable"));
    EXPECT_EQ(run("get canvas/go/0")["text"], "برو");  // positions where names fail
    EXPECT_EQ(run("get Recorder.title/0")["ok"], false);

    json secret = run("get canvas/secret");
    EXPECT_EQ(secret["shown"], false);
    EXPECT_EQ(secret["active"], false);

    json tree = run("dump canvas");
    EXPECT_EQ(tree["tree"]["name"], "canvas");
    EXPECT_EQ(tree["tree"]["children"].size(), 4u);
    EXPECT_EQ(tree["tree"]["children"][1]["children"][0]["text"], "برو");

    json missing = run("get canvas/nothing");
    EXPECT_EQ(missing["ok"], false);
    EXPECT_EQ(missing["error"], "no node at canvas/nothing");
    EXPECT_EQ(run("fly away")["ok"], false);
}

TEST_F(AutomationApp, TapsGoThroughHitTestingAndHiddenTargetsFail) {
    json tap = run("tap canvas/go");
    EXPECT_EQ(tap["ok"], true);
    EXPECT_FLOAT_EQ(tap["x"].get<float>(), 300);
    EXPECT_FLOAT_EQ(tap["y"].get<float>(), 400);
    run("frames 1");
    EXPECT_EQ(recorder().pings, std::vector<std::string>{"go"});

    EXPECT_EQ(run("tap canvas/secret")["ok"], false);
    EXPECT_EQ(run("setactive canvas/secret true")["ok"], true);
    EXPECT_EQ(run("get canvas/secret")["shown"], true);

    // Something on top catches the finger, as it would catch a real one.
    EXPECT_EQ(run("setactive canvas/go false")["ok"], true);
    EXPECT_EQ(run("tap canvas/go")["ok"], false);

    EXPECT_EQ(run("press Recorder.ping hello world"), (json{{"ok", true}}));
    EXPECT_EQ(recorder().pings.back(), "hello world");
    EXPECT_EQ(run("press Recorder.nothing")["ok"], false);
    EXPECT_EQ(run("press Nobody.ping")["ok"], false);
}

// A child of `parent` with its top-left corner at (x, y).
Node& box(Node& parent, const std::string& name, Rect r) {
    auto n = std::make_unique<Node>(name);
    n->rect.anchorMin = n->rect.anchorMax = n->rect.pivot = {0, 0};
    n->rect.anchoredPosition = {r.x, r.y};
    n->rect.sizeDelta = {r.w, r.h};
    return parent.addChild(std::move(n));
}

TEST_F(AutomationApp, TapRefusesCoveredAndScrolledAwayTargetsAndScrolltoReachesThem) {
    Node& canvas = *app->scene()->findNode("canvas");
    std::vector<std::string> taps;
    auto tappable = [&taps](Node& n) {
        n.add<Image>().color = {200, 200, 200, 255};
        n.add<Button>().onClick.push_back([&taps, name = n.name()] { taps.push_back(name); });
    };
    // A list from y 1000 to 1900; rows 300 tall, so row 3 onwards starts below the fold.
    Node& list = box(canvas, "list", {0, 1000, 1440, 900});
    list.add<ScrollView>();
    Node& column = box(list, "column", {0, 0, 1440, 0});
    column.add<LinearLayout>();
    for (int i = 0; i < 10; ++i) tappable(box(column, "row" + std::to_string(i), {0, 0, 1440, 300}));
    // Row 7 holds a sideways strip of five chips, 600 wide, laid out from the right.
    Node& strip = box(*column.child(7), "strip", {0, 0, 1440, 300});
    auto& sideways = strip.add<ScrollView>();
    sideways.horizontal = true;
    sideways.vertical = false;
    Node& chips = box(strip, "chips", {0, 0, 1440, 300});
    chips.rect.anchorMin = chips.rect.anchorMax = chips.rect.pivot = {1, 0};  // grows to the left, as rows read
    chips.rect.anchoredPosition = {};
    chips.add<LinearLayout>().vertical = false;
    for (int i = 0; i < 5; ++i) tappable(box(chips, "chip" + std::to_string(i), {0, 0, 600, 300}));
    run("frames 1");

    EXPECT_EQ(run("tap canvas/list/column/row1")["ok"], true);
    run("frames 1");
    json below = run("tap canvas/list/column/row5");
    EXPECT_EQ(below["ok"], false);
    EXPECT_EQ(below["error"], "canvas/list/column/row5 is outside the visible part of canvas/list; scrollto it first");

    json scrolled = run("scrollto canvas/list/column/row5");
    ASSERT_EQ(scrolled["ok"], true) << scrolled.dump();
    // Row 5 spans 1500..1800 of the content: centred in the viewport, the list is scrolled
    // by 1650 - 450 = 1200 and the row's centre sits at 1000 + 450.
    EXPECT_FLOAT_EQ(list.get<ScrollView>()->offset.y, 1200);
    EXPECT_FLOAT_EQ(scrolled["y"].get<float>(), 1450);
    EXPECT_EQ(run("tap canvas/list/column/row5")["ok"], true);
    run("frames 1");

    // The last chip lies left of the strip's viewport, and the strip below the fold. with the next frame; the app runs one between commands too.
    list.get<ScrollView>()->offset = {};
    list.markDirty();
    EXPECT_EQ(run("tap canvas/list/column/row7/strip/chips/chip4")["ok"], false);
    ASSERT_EQ(run("scrollto canvas/list/column/row7/strip/chips/chip4")["ok"], true);
    EXPECT_GT(sideways.offset.x, 0);
    EXPECT_GT(list.get<ScrollView>()->offset.y, 0);
    EXPECT_EQ(run("tap canvas/list/column/row7/strip/chips/chip4")["ok"], true);
    run("frames 1");
    EXPECT_EQ(taps, (std::vector<std::string>{"row1", "row5", "chip4"}));

    // A panel over the button catches the finger: the tap names it and does not go out.
    Node& cover = box(canvas, "cover", {0, 250, 1440, 300});
    cover.add<Image>().color = {0, 0, 0, 128};
    json covered = run("tap canvas/go");
    EXPECT_EQ(covered["ok"], false);
    EXPECT_EQ(covered["error"], "canvas/go is covered by canvas/cover at its centre");
    cover.setActive(false);
    // The button's label belongs to the button: tapping it taps the button.
    EXPECT_EQ(run("tap canvas/go/label")["ok"], true);
    run("frames 1");
    EXPECT_EQ(recorder().pings, std::vector<std::string>{"go"});
    EXPECT_EQ(run("scrollto canvas/secret")["ok"], false);
}

TEST_F(AutomationApp, TypesOneCharacterPerFrameAndSubmits) {
    int before = framesRun;
    json typed = run("type Recorder.name علی رضا");
    EXPECT_EQ(typed["typed"], "علی رضا");
    EXPECT_GE(framesRun - before, 7);  // seven characters, one per frame
    EXPECT_EQ(recorder().name->text, "علی رضا");
    EXPECT_TRUE(recorder().name->focused());

    EXPECT_EQ(run("done canvas/name")["ok"], true);
    EXPECT_EQ(recorder().submitted, std::vector<std::string>{"علی رضا"});

    EXPECT_EQ(run("settext Recorder.name  a b ")["ok"], true);
    EXPECT_EQ(recorder().name->text, " a b ");
    EXPECT_EQ(run("settext canvas/title سلام")["ok"], true);
    EXPECT_EQ(recorder().title->text, "سلام");
    EXPECT_EQ(run("type canvas/go x")["ok"], false);
}

TEST_F(AutomationApp, DragMovesTheFingerOverItsFramesThenLifts) {
    std::vector<DragEvent> begun, moved, ended;
    Node* go = app->scene()->findNode("canvas/go");
    auto& d = go->add<DragHandler>();
    d.onBeginDrag.push_back([&](const DragEvent& e) { begun.push_back(e); });
    d.onDrag.push_back([&](const DragEvent& e) { moved.push_back(e); });
    d.onEndDrag.push_back([&](const DragEvent& e) { ended.push_back(e); });
    int before = framesRun;
    json answer = run("drag canvas/go 200 0 4");
    EXPECT_EQ(answer["ok"], true);
    EXPECT_GE(framesRun - before, 5) << "a press, four moves, a release";
    ASSERT_EQ(begun.size(), 1u);
    ASSERT_FALSE(moved.empty());
    float travelled = 0;
    for (auto& e : moved) travelled += e.delta.x;
    EXPECT_FLOAT_EQ(travelled, 200);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FLOAT_EQ(ended[0].delta.x, 50) << "the last step's movement";
    EXPECT_TRUE(recorder().pings.empty()) << "a drag is not a tap";
    EXPECT_EQ(run("drag canvas/secret 10 10")["ok"], false);
}

TEST_F(AutomationApp, LinksReachTheAppAndOpenedListsTheBrowsersAddresses) {
    std::vector<std::string> heard;
    linksOf(*app).subscribe([&](const std::string& url) { heard.push_back(url); });
    EXPECT_EQ(run("link kitshop://open?main")["accepted"], true);
    EXPECT_EQ(run("link https://elsewhere.example/")["accepted"], false);
    EXPECT_EQ(heard, std::vector<std::string>{"kitshop://open?main"});
    EXPECT_EQ(run("opened")["opened"], json::array());
    browserOf(*app).open("https://shop.example/go_bank/1/1");
    browserOf(*app).open("file:///etc/passwd");
    EXPECT_EQ(run("opened")["opened"], (json{"https://shop.example/go_bank/1/1", "file:///etc/passwd"}));
}

TEST_F(AutomationApp, AMaskedFieldReadsAsTheDotsTheScreenShows) {
    recorder().name->masked = true;
    EXPECT_EQ(run("settext Recorder.name رمز12")["ok"], true);
    EXPECT_EQ(recorder().name->text, "رمز12");
    EXPECT_EQ(run("get Recorder.name")["text"], "●●●●●");
    EXPECT_EQ(run("dump canvas/name")["tree"]["text"], "●●●●●");
    recorder().name->masked = false;
    EXPECT_EQ(run("get Recorder.name")["text"], "رمز12");
}

TEST_F(AutomationApp, CommandsWaitForTheOnesBeforeThem) {
    // Queued together: the get must see the tap's effect, and frames must have run.
    automation.feedLine("tap canvas/name");
    automation.feedLine("frames 3");
    automation.feedLine("get canvas/name");
    for (int i = 0; i < 20 && out.size() < 3; ++i) {
        automation.step(*app);
        frame();
    }
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(json::parse(out[1])["frames"], 3);
    EXPECT_TRUE(recorder().name->focused());
    EXPECT_TRUE(automation.idle());

    json w = run("wait 0.05");
    EXPECT_EQ(w["ok"], true);
    EXPECT_EQ(run("back")["ok"], true);
    EXPECT_EQ(run("quit")["ok"], true);
    EXPECT_TRUE(app->quitRequested());
}

TEST_F(AutomationApp, ScreenshotsAreTheRenderedPixels) {
    auto file = dir / "shot.png";
    json shot = run("screenshot " + file.string());
    ASSERT_EQ(shot["ok"], true) << shot.dump();
    auto pic = render::loadPng(file);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width, 360);
    // Inside the orange button, at canvas (120, 320) = output (30, 80).
    EXPECT_EQ(pic->pixels[80 * 360 + 30], 0xfffb6600u);
    EXPECT_EQ(run("screenshot " + (dir / "missing" / "x.png").string())["ok"], false);
}

TEST_F(AutomationApp, HostileInputGetsErrorsNotCrashes) {
    EXPECT_EQ(run(std::string("settext canvas/title \xff\xfe bad"))["ok"], true);
    json t = run("get canvas/title");  // broken UTF-8 comes back replaced, still one JSON line
    EXPECT_EQ(t["ok"], true);
    EXPECT_EQ(run(std::string(2 << 20, 'x'))["error"], "line too long");
    EXPECT_EQ(run("frames 1000001")["ok"], false);
    EXPECT_EQ(run("tap \"canvas/go")["ok"], false);
}

}  // namespace
}  // namespace platform::automation
