// While the customer looks for a surface: the coaching hint, the found planes' grid and
// the reticle, read back as real pixels of the headless view.
#include <gtest/gtest.h>

#include "platform/input/touches.h"
#include "platform/scene/ui.h"
#include "tests/view3d/view_fixture.h"

using namespace view3d_test;

namespace {

bool white(Px p) { return p.r > 200 && p.g > 200 && p.b > 200; }
int brightness(Px p) { return p.r + p.g + p.b; }

struct Scanning : ViewFixture {
    Scanning() {
        EXPECT_TRUE(open("arplace"));
        frames(1);
    }
    // The phone 1.4 m up looking ahead and down at the floor (the rug under the centre).
    void lookAtTheFloor() {
        tracking()->setPose({0, 1.4f, 0.6f}, 0, -40);
        frames(40);
    }
    void tap(int x, int y) {
        platform::input::touchCommand(*app, "down 0 " + std::to_string(x) + " " + std::to_string(y));
        frames(1);
        platform::input::touchCommand(*app, "up 0 " + std::to_string(x) + " " + std::to_string(y));
        frames(2);
    }
    const platform::gfx::SurfaceMarks& marks() { return platform::gfx::mainView(*app->scene())->marks; }
};

}  // namespace

TEST(SurfaceMarks, TheCoachingHintShowsUntilAPlaneIsFound) {
    Scanning f;
    ASSERT_NE(f.composer(), nullptr) << "no headless GL";
    f.tracking()->setPose({0, 1.4f, 0.6f}, 0, 30);  // at the wall and the ceiling: nothing to find
    f.frames(40);
    ASSERT_TRUE(f.node("canvas/coaching")->activeSelf());
    Px withHint = f.at(270, 122);  // inside the hint's dark pill, above its text
    EXPECT_FALSE(f.marks().reticle) << "no reticle without a surface";
    EXPECT_FALSE(white(f.at(270, 480)));

    f.lookAtTheFloor();
    EXPECT_TRUE(f.tracking()->planes()[platform::ar::VirtualRoom::kFloor].detected);
    EXPECT_FALSE(f.node("canvas/coaching")->activeSelf()) << "gone once the floor is found";
    Px without = f.at(270, 122);
    EXPECT_GT(brightness(without), brightness(withHint) + 90) << "the pill darkened the view there";
}

TEST(SurfaceMarks, FoundPlanesShowAsAFaintGridUntilTheModelStands) {
    Scanning f;
    ASSERT_NE(f.composer(), nullptr);
    f.lookAtTheFloor();
    std::vector<Px> scanning;
    for (int x = 10; x < 530; ++x) scanning.push_back(f.at(x, 720));  // the floor boards before the rug
    f.tap(270, 480);
    ASSERT_TRUE(f.node("world/model")->activeSelf());
    EXPECT_TRUE(f.marks().empty()) << "the marks go once the model stands";

    int lighter = 0, lines = 0, faint = 0;
    long sumScanning = 0, sumPlaced = 0;
    for (int k = 0; k < int(scanning.size()); ++k) {
        Px placed = f.at(10 + k, 720);
        int d = brightness(scanning[k]) - brightness(placed);
        EXPECT_GE(d, -6) << "the grid only lightens the floor, at x " << 10 + k;
        lighter += d > 0;
        lines += d > 3 * 20;
        faint += d > 0 && d < 3 * 15;
        sumScanning += brightness(scanning[k]);
        sumPlaced += brightness(placed);
    }
    EXPECT_GT(lighter, 400) << "a faint fill over the whole found floor";
    EXPECT_GT(lines, 20) << "and brighter grid lines across it";
    EXPECT_GT(faint, 250) << "between the lines the floor shows through";
    EXPECT_LT(lines, 200) << "the lines are lines, not a white sheet";
    EXPECT_GT(sumScanning, sumPlaced);
}

TEST(SurfaceMarks, TheReticleLiesOnTheSurfaceUnderTheCentreWhereATapPlaces) {
    Scanning f;
    ASSERT_NE(f.composer(), nullptr);
    f.lookAtTheFloor();
    ASSERT_TRUE(f.marks().reticle);
    // Across the reticle from its centre to the right: its dot, the gap, the ring, then the rug.
    EXPECT_TRUE(white(f.at(270, 480))) << "the dot";
    int x = 270;
    while (x < 340 && white(f.at(x, 480))) ++x;
    const int gap = x;
    while (x < 340 && !white(f.at(x, 480))) ++x;
    const int ring = x;
    while (x < 340 && white(f.at(x, 480))) ++x;
    const int outside = x;
    EXPECT_GT(gap, 271);
    EXPECT_GT(ring, gap + 3) << "a gap of the rug between the dot and the ring";
    EXPECT_GT(outside, ring + 3) << "a ring several pixels wide";
    EXPECT_LT(outside, 320) << "and the rug beyond it";
    EXPECT_GT(f.at(330, 480).r, f.at(330, 480).g + 60) << "the rug";

    // A tap in the middle puts the model where the reticle lay.
    glm::vec3 reticle = f.marks().reticle->position;
    f.tap(270, 480);
    ASSERT_TRUE(f.node("world/model")->activeSelf());
    EXPECT_LT(glm::length(platform::gfx::worldPose(*f.node("world/model")).position - reticle), 1e-4f);
    EXPECT_FALSE(white(f.at(300, 480))) << "the ring is gone under the model";
}
