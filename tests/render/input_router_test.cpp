#include "platform/render/input_router.h"

#include <gtest/gtest.h>

#include "platform/scene/drag.h"
#include "platform/scene/keyboard_focus.h"
#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform::render {
namespace {

using test::addBox;
using Kind = PointerEvent::Kind;

// Plays the gestures of a single finger, number 0. It holds references only, so the router and the
// root must outlive it.
class Fingers {
public:
    Fingers(InputRouter& r, Node& root) : r_(r), root_(root) {}
    void down(Vec2 p) { send(Kind::Down, p); }
    void move(Vec2 p) { send(Kind::Move, p); }
    void up(Vec2 p) { send(Kind::Up, p); }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }
    // A drag in `steps` moves of 1/60 s each.
    void drag(Vec2 from, Vec2 to, int steps = 10) {
        down(from);
        for (int i = 1; i <= steps; ++i) {
            // Time moves with each step, because the router works out the fling speed from the
            // times it is given.
            t_ += 1.0 / 60;
            // The last step has i equal to steps and lands on the end point, so lifting there adds
            // no further distance.
            move(from + (to - from) * (float(i) / steps));
        }
        up(to);
    }
    // Carries on from one gesture to the next, so the router never sees time run backwards.
    double t_ = 0;

private:
    void send(Kind k, Vec2 p) { r_.pointer(root_, {k, 0, p}, t_); }
    InputRouter& r_;
    Node& root_;
};

TEST(InputRouter, TapFiresTheButtonOnlyWhenLiftedOverIt) {
    Node root("root");
    Node& button = addBox(root, "button", {0, 0, 400, 200});
    int taps = 0;
    button.add<Button>().onClick.push_back([&] { ++taps; });
    InputRouter router;
    Fingers f(router, root);

    f.tap({100, 100});
    EXPECT_EQ(taps, 1);
    f.down({100, 100});
    f.up({900, 900});  // slid off before lifting
    EXPECT_EQ(taps, 1);

    // Disabled after a tap that worked, so the unchanged count can come only from this flag.
    button.get<Button>()->interactable = false;
    f.tap({100, 100});
    EXPECT_EQ(taps, 1);
}

// The list lies over the whole drawer and both could take a drag, so the direction has to decide:
// sideways goes past the list to the drawer's handler, up and down stays with the list.
TEST(InputRouter, ADragHandlerTakesTheDragBeforeAScrollViewAcrossIt) {
    Node root("root");
    Node& drawer = addBox(root, "drawer", {0, 0, 800, 1600});
    drawer.add<Image>();
    Node& list = addBox(drawer, "list", {0, 0, 800, 1600});
    list.add<ScrollView>().horizontal = false;  // scrolls up and down only
    addBox(list, "content", {0, 0, 800, 4000});
    // Lies under the start of the sideways drag, so the press begins on a button and the drag must
    // take the tap away from it.
    Node& button = addBox(list, "entry", {0, 0, 800, 200});
    int taps = 0;
    button.add<Button>().onClick.push_back([&] { ++taps; });
    std::vector<float> steps;
    int begun = 0, ended = 0;
    float lastStep = 0;
    auto& d = drawer.add<DragHandler>();
    d.onBeginDrag.push_back([&](const DragEvent&) { ++begun; });
    d.onDrag.push_back([&](const DragEvent& e) { steps.push_back(e.delta.x); });
    d.onEndDrag.push_back([&](const DragEvent& e) { ++ended, lastStep = e.delta.x; });
    InputRouter router;
    Fingers f(router, root);

    f.drag({100, 100}, {400, 100}, 6);  // sideways: the drawer's
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    float sum = 0;
    for (float s : steps) sum += s;
    // Six moves of 50 each. The distance covered before the drag was recognised has to be in the
    // reported steps, or the drawer would trail behind the finger.
    EXPECT_FLOAT_EQ(sum, 300) << "the slop travelled counts";
    // The end event carries the step of the last move, 300 / 6, and not zero.
    EXPECT_FLOAT_EQ(lastStep, 50);
    EXPECT_EQ(taps, 0);

    f.drag({100, 1000}, {100, 400}, 6);  // along the list: the list's
    // Still 1 from the first drag: the drawer heard nothing of this one.
    EXPECT_EQ(begun, 1);
    EXPECT_GT(list.get<ScrollView>()->offset.y, 0);
}

// The new button lies at the same point and would count the tap if the router looked only at where
// the finger lifts. Nor can it follow a kept pointer to the pressed node, which has been destroyed
// and whose address may be in use again.
TEST(InputRouter, ARebuildUnderThePressCancelsTheTap) {
    Node root("root");
    int taps = 0;
    auto addButton = [&](Node& parent) {
        Node& b = addBox(parent, "button", {0, 0, 400, 200});
        b.add<Button>().onClick.push_back([&] { ++taps; });
        return &b;
    };
    addButton(root);
    InputRouter router;
    Fingers f(router, root);
    f.down({100, 100});
    // A behaviour rebuilds the list between the two events: the pressed node is gone and
    // a new one sits one level deeper.
    root.destroyChildren();
    addButton(addBox(root, "list", {0, 0, 1440, 2560}));
    f.up({100, 100});
    EXPECT_EQ(taps, 0);

    // Taps are counted again once a press starts on the new tree.
    f.tap({100, 100});
    // The lost press leaves nothing behind that would block the next one.
    EXPECT_EQ(taps, 1);
}

TEST(InputRouter, FieldsTakeFocusTypingAndDone) {
    Node root("root");
    Node& a = addBox(root, "a", {0, 0, 1000, 150});
    auto& fa = a.add<InputField>();
    Node& b = addBox(root, "b", {0, 200, 1000, 150});
    auto& fb = b.add<InputField>();
    std::string submitted;
    fb.onSubmit.push_back([&](const std::string& s) { submitted = s; });
    InputRouter router;
    Fingers f(router, root);

    f.tap({50, 50});
    EXPECT_TRUE(fa.focused());
    // Key events carry no position; the text goes to the field that has the focus.
    router.key(root, {KeyEvent::Kind::Text, "سلام"});
    EXPECT_EQ(fa.text, "سلام");

    // One tap moves the focus: the first field loses it as the second, which spans 200 to 350,
    // takes it.
    f.tap({50, 250});
    EXPECT_FALSE(fa.focused());
    EXPECT_TRUE(fb.focused());
    router.key(root, {KeyEvent::Kind::Text, "ab"});
    router.key(root, {KeyEvent::Kind::Backspace, {}});
    router.key(root, {KeyEvent::Kind::Done, {}});
    // Backspace took the b of "ab" before Done handed the text to the handler.
    EXPECT_EQ(submitted, "a");
    EXPECT_EQ(fa.text, "سلام");

    // A tap elsewhere ends editing; keys then go nowhere.
    f.tap({50, 250});
    // Right of both fields, which end at 1000, and below them.
    f.tap({1300, 2000});
    EXPECT_FALSE(fb.focused());
    router.key(root, {KeyEvent::Kind::Text, "x"});
    EXPECT_EQ(fb.text, "a");
}

TEST(InputRouter, TogglesFlipAndSlidersFollowTheFinger) {
    Node root("root");
    Node& t = addBox(root, "toggle", {0, 0, 200, 100});
    auto& toggle = t.add<Toggle>();
    Node& s = addBox(root, "slider", {100, 500, 1000, 80});
    auto& slider = s.add<Slider>();
    slider.minValue = 10;
    slider.maxValue = 20;
    InputRouter router;
    Fingers f(router, root);

    f.tap({50, 50});
    EXPECT_TRUE(toggle.isOn);
    f.tap({50, 50});
    EXPECT_FALSE(toggle.isOn);

    f.down({350, 540});
    // The value follows from the press alone, without a move: (350 - 100) / 1000 is a quarter of
    // the track, and 10 + 0.25 * 10 = 12.5.
    EXPECT_FLOAT_EQ(slider.value, 12.5f);
    // The finger is far past the track's end at 1100. The slider still follows it, since the press
    // began there, and the value stops at the maximum.
    f.move({2000, 540});
    EXPECT_FLOAT_EQ(slider.value, 20);
    f.up({2000, 540});
}

// A viewport 1000 high over five items of 600 each: 3000 of content, so the offset can reach 2000.
// The root and the router stand before the fingers, which are built from them.
struct ScrollFixture : ::testing::Test {
    Node root{"root"};
    Node* view = nullptr;
    ScrollView* sv = nullptr;
    int taps = 0;
    InputRouter router;
    Fingers f{router, root};

    void SetUp() override {
        view = &addBox(root, "view", {0, 0, 1440, 1000});
        sv = &view->add<ScrollView>();
        Node& content = addBox(*view, "content", {0, 0, 1440, 0});
        content.add<LinearLayout>();
        for (int i = 0; i < 5; ++i) {
            Node& item = addBox(content, "item", {0, 0, 1440, 600});
            item.add<Image>();
            // Each item is a button, so the drags in these tests start on something that could be
            // tapped, and the count shows whether scrolling took the press over.
            item.add<Button>().onClick.push_back([this] { ++taps; });
        }
    }
};

TEST_F(ScrollFixture, DraggingScrollsInsteadOfTapping) {
    f.drag({500, 800}, {500, 500});
    EXPECT_EQ(taps, 0);
    // The finger went up by 300 and the content follows it one to one, the distance before the
    // drag was recognised included.
    EXPECT_NEAR(sv->offset.y, 300, 0.5f);
    // Clamped at the end of the content: 3000 - 1000.
    f.drag({500, 900}, {500, -3000}, 20);
    EXPECT_FLOAT_EQ(sv->offset.y, 2000);
    // Lifting the finger ends the drag even though the content is held at its end.
    EXPECT_FALSE(sv->dragging);
}

TEST_F(ScrollFixture, FlingsSlowDownAndStop) {
    EXPECT_FALSE(router.animating());
    f.drag({500, 900}, {500, 600}, 5);  // 300 px in 1/12 s
    // 300 px in 5/60 s is 3600 px/s; the loose limit leaves room for how the router smooths the
    // speed.
    EXPECT_GT(sv->velocity.y, 1000);
    // The loop learns that frames are due from the router, not by walking the tree.
    EXPECT_TRUE(router.animating());
    float before = sv->offset.y;
    router.update(root, 1.0f / 60);
    EXPECT_GT(sv->offset.y, before);
    float v1 = sv->velocity.y;
    router.update(root, 1.0f / 60);
    EXPECT_LT(sv->velocity.y, v1);
    // The speed has to reach exactly zero, or the router would ask for frames without end. The cap
    // of 600 frames, ten seconds, keeps a fling that does not stop from hanging the test.
    for (int i = 0; i < 600 && sv->velocity.y != 0; ++i) router.update(root, 1.0f / 60);
    EXPECT_EQ(sv->velocity.y, 0);
    EXPECT_LE(sv->offset.y, 2000);
    EXPECT_FALSE(router.animating());

    // A finger on flinging content stops it.
    f.drag({500, 900}, {500, 700}, 3);
    ASSERT_NE(sv->velocity.y, 0);
    // Touching is enough to stop the content; no move or lift is needed.
    f.down({500, 500});
    EXPECT_EQ(sv->velocity.y, 0);
}

TEST_F(ScrollFixture, ShortWobblesStillTap) {
    f.down({500, 500});
    // About 18 px from the start, too short to count as a drag, so the list stays put and the lift
    // is still a tap.
    f.move({510, 515});
    f.up({510, 515});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(sv->offset.y, 0);
}

// A page that scrolls up and down, holding a row that scrolls sideways, beside a panel
// that does not scroll.
struct WheelFixture : ::testing::Test {
    Node root{"root"};
    ScrollView* page = nullptr;
    ScrollView* row = nullptr;
    InputRouter router;

    void SetUp() override {
        Node& pageNode = addBox(root, "page", {0, 0, 1440, 1000});
        page = &pageNode.add<ScrollView>();
        Node& content = addBox(pageNode, "content", {0, 0, 1440, 4000});
        content.add<Image>();
        Node& rowNode = addBox(content, "row", {0, 0, 1440, 400});
        row = &rowNode.add<ScrollView>();
        row->horizontal = true;
        row->vertical = false;
        // Right to left: the cards start at the row's right edge and go on to the left.
        addBox(rowNode, "cards", {1440 - 5000, 0, 5000, 400}).add<Image>();
        addBox(root, "panel", {0, 1000, 1440, 1560}).add<Image>();
    }
    void turn(Vec2 at, Vec2 notches) {
        PointerEvent e{Kind::Wheel, -1, at};
        e.wheel = notches;
        router.pointer(root, e, 0);
    }
    void settle() {
        for (int i = 0; i < 1200 && router.animating(); ++i) router.update(root, 1.0f / 60);
    }
};

TEST_F(WheelFixture, TheWheelFlingsTheViewUnderThePointer) {
    // Turned towards the user over the page's lower part: the page moves on as a
    // fling, slowing down frame by frame, and comes to rest.
    turn({700, 800}, {0, -1});
    EXPECT_TRUE(router.animating());
    router.update(root, 1.0f / 60);
    const float first = page->offset.y;
    EXPECT_GT(first, 0);
    const float v1 = page->velocity.y;
    router.update(root, 1.0f / 60);
    EXPECT_LT(page->velocity.y, v1);
    settle();
    EXPECT_FALSE(router.animating());
    const float oneNotch = page->offset.y;
    EXPECT_GT(oneNotch, 100);
    EXPECT_LT(oneNotch, 600);
    EXPECT_EQ(row->offset.x, 0);

    // Three notches go further than one; turning away brings the page back to its top,
    // never past it.
    turn({700, 800}, {0, -3});
    settle();
    EXPECT_GT(page->offset.y - oneNotch, 2 * oneNotch);
    for (int i = 0; i < 20; ++i) turn({700, 800}, {0, 1});
    settle();
    EXPECT_EQ(page->offset.y, 0);

    // Over the panel nothing scrolls.
    turn({700, 1500}, {0, -1});
    EXPECT_FALSE(router.animating());
}

TEST_F(WheelFixture, AVerticalWheelOverASidewaysRowScrollsThePageASidewaysOneTheRow) {
    // A touchpad's swipe to the left, in fractions of a notch, over the row: a right to
    // left row shows what lies further on (towards the right it is at its start).
    for (int i = 0; i < 4; ++i) turn({700, 200}, {-0.5f, 0});
    settle();
    EXPECT_GT(row->offset.x, 0);
    EXPECT_EQ(page->offset.y, 0);

    const float rowAt = row->offset.x;
    turn({700, 200}, {0, -1});
    settle();
    EXPECT_GT(page->offset.y, 0);
    EXPECT_EQ(row->offset.x, rowAt);
}

// A screen as the keyboard meets it: a top bar with two buttons side by side, a field, a
// list taller than its view (the last entry scrolled out of sight), a toggle, and a
// button hidden under a closed panel.
struct KeyboardFixture : ::testing::Test {
    Node root{"root"};
    Node *menu, *search, *field, *list, *first, *last, *toggle, *panel, *covered;
    ScrollView* sv = nullptr;
    std::vector<std::string> pressed;
    InputRouter router;

    Node& button(Node& parent, const std::string& name, Rect r) {
        Node& b = addBox(parent, name, r);
        b.add<Image>();
        b.add<Button>().onClick.push_back([this, name] { pressed.push_back(name); });
        return b;
    }
    void SetUp() override {
        Node& bar = addBox(root, "bar", {0, 0, 1440, 200});
        bar.add<Image>();
        search = &button(bar, "search", {40, 40, 120, 120});   // on the left: read last
        menu = &button(bar, "menu", {1280, 40, 120, 120});     // on the right: read first
        field = &addBox(root, "field", {100, 300, 1240, 160});
        field->add<Image>();
        field->add<InputField>();
        list = &addBox(root, "list", {0, 600, 1440, 1000});
        sv = &list->add<ScrollView>();
        Node& content = addBox(*list, "content", {0, 0, 1440, 0});
        content.add<LinearLayout>();
        first = &button(content, "first", {0, 0, 1440, 600});
        button(content, "second", {0, 0, 1440, 600});
        last = &button(content, "third", {0, 0, 1440, 600});
        toggle = &addBox(root, "toggle", {100, 1800, 200, 100});
        toggle->add<Toggle>();
        covered = &button(root, "covered", {100, 2200, 400, 200});
        panel = &addBox(root, "panel", {0, 2100, 1440, 460});
        panel->add<Image>();  // drawn over "covered": taps cannot reach it
    }
    std::string key(KeyEvent::Kind k) {
        router.key(root, {k, {}});
        Node* n = router.keyboardFocus(root);
        return n ? n->name() : "";
    }
    bool ring(Node& n) {
        auto* r = n.get<KeyboardFocus>();
        return r && r->on;
    }
};

TEST_F(KeyboardFixture, TabVisitsEveryReachableControlInReadingOrder) {
    using K = KeyEvent::Kind;
    std::vector<std::string> tour;
    for (int i = 0; i < 8; ++i) tour.push_back(key(K::Next));
    // Right before left, rows from the top; the list's entries together, the one out of
    // sight included; the covered button never; then round again.
    EXPECT_EQ(tour, (std::vector<std::string>{"menu", "search", "field", "first", "second", "third", "toggle", "menu"}));
    EXPECT_EQ(key(K::Previous), "toggle");
    EXPECT_EQ(key(K::Previous), "third");
    // The entry Tab reached was scrolled into the list's view: 1800 of content in 1000.
    EXPECT_FLOAT_EQ(sv->offset.y, 800);
    // Only the control the keyboard is on wears the ring.
    EXPECT_TRUE(ring(*last));
    EXPECT_FALSE(ring(*menu));
    EXPECT_FALSE(ring(*field));
}

TEST_F(KeyboardFixture, EnterAndSpacePressWhatTheRingIsOnAndAFieldTakesTyping) {
    using K = KeyEvent::Kind;
    EXPECT_EQ(key(K::Next), "menu");
    key(K::Done);
    key(K::Activate);
    EXPECT_EQ(pressed, (std::vector<std::string>{"menu", "menu"}));

    // A field reached by Tab is being edited: text goes in, Space is its own character
    // (typed as text) and presses nothing.
    key(K::Next);
    EXPECT_EQ(key(K::Next), "field");
    auto* f = field->get<InputField>();
    EXPECT_TRUE(f->focused());
    router.key(root, {K::Text, "۰۹۱۲"});
    key(K::Activate);
    router.key(root, {K::Text, " "});
    EXPECT_EQ(f->text, "۰۹۱۲ ");
    EXPECT_EQ(pressed.size(), 2u);
    // Leaving it ends the editing.
    EXPECT_EQ(key(K::Next), "first");
    EXPECT_FALSE(f->focused());

    for (int i = 0; i < 3; ++i) key(K::Next);
    key(K::Activate);
    EXPECT_TRUE(toggle->get<Toggle>()->isOn);

    // A finger takes over: the ring goes.
    router.pointer(root, {PointerEvent::Kind::Down, 0, {700, 1000}}, 0);
    router.pointer(root, {PointerEvent::Kind::Up, 0, {700, 1000}}, 0);
    EXPECT_EQ(router.keyboardFocus(root), nullptr);
    EXPECT_FALSE(ring(*toggle));
}

// Both fingers are over the button, yet just the first one's lift fires it. The second is seen
// only in the touch count and positions, which are kept per finger.
TEST(InputRouter, SecondFingerCountsTouchesButTapsNothing) {
    Node root("root");
    Node& button = addBox(root, "button", {0, 0, 1440, 2560});
    int taps = 0;
    button.add<Button>().onClick.push_back([&] { ++taps; });
    InputRouter router;
    router.pointer(root, {Kind::Down, 0, {100, 100}}, 0);
    router.pointer(root, {Kind::Down, 1, {1340, 2460}}, 0);
    EXPECT_EQ(router.state().touchCount, 2);
    EXPECT_EQ(router.state().touchPosition[1], (Vec2{1340, 2460}));
    router.pointer(root, {Kind::Up, 1, {1340, 2460}}, 0);
    EXPECT_EQ(taps, 0);
    router.pointer(root, {Kind::Up, 0, {100, 100}}, 0);
    EXPECT_EQ(router.state().touchCount, 0);
    EXPECT_EQ(taps, 1);

    // The back key is a flag for one frame: it stays set until beginFrame, so a caller must begin
    // the frame before passing in its events, not after.
    router.key(root, {KeyEvent::Kind::Back, {}});
    EXPECT_TRUE(router.state().backPressed);
    router.beginFrame();
    EXPECT_FALSE(router.state().backPressed);
}

}  // namespace
}  // namespace platform::render
