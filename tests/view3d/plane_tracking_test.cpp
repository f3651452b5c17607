// Plane hits against a plane of known outline, and planes found by looking around.
#include <gtest/gtest.h>

#include "tests/view3d/view_fixture.h"

using namespace platform::ar;
using platform::gfx::Ray;

namespace {

// A detected floor whose outline is the triangle (0,0) (2,0) (0,-2) in X/Z: its bounding
// rectangle is 0..2 by -2..0.
TrackedPlane knownFloor() {
    TrackedPlane p;
    p.id = 7;
    p.height = 0;
    p.detected = true;
    setOutline(p, {{0, 0}, {2, 0}, {0, -2}});
    return p;
}

// Straight down from 1 m over (x, z).
Ray down(float x, float z) { return {{x, 1, z}, {0, -1, 0}}; }

}  // namespace

TEST(PlaneHits, KindsByWhereTheRayLandsAndWhatWasAsked) {
    const TrackedPlane floor = knownFloor();
    struct Case {
        const char* what;
        float x, z;
        unsigned asked;
        unsigned expected;  // 0: no hit
    } cases[] = {
        {"inside the outline", 0.5f, -0.5f, kAnyHit, kInsideOutline},
        {"inside the outline, only the outline asked", 0.5f, -0.5f, kInsideOutline, kInsideOutline},
        {"inside the outline, only the rectangle asked", 0.5f, -0.5f, kInsideBounds, kInsideBounds},
        {"inside the outline, only the infinite plane asked", 0.5f, -0.5f, kInfinitePlane, kInfinitePlane},
        {"in the rectangle's empty corner", 1.8f, -1.8f, kAnyHit, kInsideBounds},
        {"in the corner, only the outline asked", 1.8f, -1.8f, kInsideOutline, 0},
        {"outside the rectangle", 3, 1, kAnyHit, kInfinitePlane},
        {"outside the rectangle, outline or rectangle asked", 3, 1, kInsideOutline | kInsideBounds, 0},
        {"a detected plane is never estimated", 0.5f, -0.5f, kEstimated, 0},
    };
    for (auto& c : cases) {
        auto hit = hitPlane(floor, down(c.x, c.z), c.asked);
        if (!c.expected) {
            EXPECT_FALSE(hit) << c.what;
            continue;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->kind, c.expected) << c.what;
        EXPECT_EQ(hit->plane, 7) << c.what;
        EXPECT_NEAR(hit->distance, 1, 1e-5) << c.what;
        EXPECT_NEAR(hit->pose.position.x, c.x, 1e-5) << c.what;
        EXPECT_NEAR(hit->pose.position.y, 0, 1e-5) << c.what;
        EXPECT_NEAR(hit->pose.position.z, c.z, 1e-5) << c.what;
    }
}

TEST(PlaneHits, RaysAwayFromThePlaneAndUndetectedPlanes) {
    TrackedPlane floor = knownFloor();
    EXPECT_FALSE(hitPlane(floor, {{0.5f, 1, -0.5f}, {0, 1, 0}}, kAnyHit)) << "looking up";
    EXPECT_FALSE(hitPlane(floor, {{0.5f, 1, -0.5f}, {1, 0, 0}}, kAnyHit)) << "parallel";

    floor.detected = false;
    EXPECT_FALSE(hitPlane(floor, down(0.5f, -0.5f), kAnyHit)) << "nothing seen, nothing estimated";
    floor.cells.insert({0, -1});
    auto hit = hitPlane(floor, down(5, 5), kAnyHit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, kEstimated);
    EXPECT_FALSE(hitPlane(floor, down(5, 5), kInsideOutline | kInsideBounds | kInfinitePlane));
}

TEST(PlaneTracking, FloorFoundAfterAShortScanThenTheTableAndNearestHitsFirst) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    auto* t = f.tracking();
    ASSERT_NE(t, nullptr);
    // Looking at the floor, away from the table.
    t->setPose({-1, 1.4f, 1}, -20, -50);
    f.frames(10);  // a sixth of a second
    EXPECT_FALSE(t->planes()[VirtualRoom::kFloor].detected) << "too short a scan";
    EXPECT_FALSE(t->planes()[VirtualRoom::kFloor].cells.empty());
    f.frames(30);
    ASSERT_TRUE(t->planes()[VirtualRoom::kFloor].detected);
    EXPECT_FALSE(t->planes()[VirtualRoom::kTable].detected);
    auto seenBefore = t->planes()[VirtualRoom::kFloor].cells.size();
    auto boundsBefore = t->planes()[VirtualRoom::kFloor].boundsMax;

    // Turning to the table: its top is found, and the floor's outline grows with what was seen.
    t->setPose({0.8f, 1.5f, -1.2f}, 40, -55);
    f.frames(40);
    EXPECT_TRUE(t->planes()[VirtualRoom::kTable].detected);
    EXPECT_GT(t->planes()[VirtualRoom::kFloor].cells.size(), seenBefore);
    EXPECT_GT(t->planes()[VirtualRoom::kFloor].boundsMax.x, boundsBefore.x);

    // A ray down onto the table top meets the table first, then the floor below it.
    std::vector<PlaneHit> hits;
    t->raycastRay({{1.5f, 2, -2.55f}, {0, -1, 0}}, hits, kAnyHit);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].plane, VirtualRoom::kTable);
    EXPECT_NEAR(hits[0].pose.position.y, 0.75f, 1e-4);
    EXPECT_EQ(hits[1].plane, VirtualRoom::kFloor);
    EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST(PlaneTracking, AnARSceneWantsEveryFrameAnotherDoesNot) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    f.frames(1);
    EXPECT_TRUE(platform::gfx::wantsEveryFrame(*f.app->scene()));
    f.node("world")->setActive(false);
    EXPECT_FALSE(platform::gfx::wantsEveryFrame(*f.app->scene()));
    ASSERT_TRUE(f.open("scene2"));
    EXPECT_FALSE(platform::gfx::wantsEveryFrame(*f.app->scene()));
}

TEST(PlaneTracking, ScreenPointsCastFromTheCamera) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    auto* t = f.tracking();
    t->setPose({0, 1.5f, 0}, 0, -89);
    f.frames(40);
    ASSERT_TRUE(t->planes()[VirtualRoom::kFloor].detected);
    std::vector<PlaneHit> hits;
    // The centre of the 540 x 960 frame looks straight down on the origin.
    ASSERT_TRUE(t->raycast({270, 480}, hits, kInsideOutline));
    EXPECT_NEAR(hits[0].pose.position.x, 0, 0.03);
    EXPECT_NEAR(hits[0].pose.position.z, 0, 0.03);
    // The right edge of the frame lies to the camera's right (+X when facing -Z).
    ASSERT_TRUE(t->raycast({539, 480}, hits, kAnyHit));
    EXPECT_GT(hits[0].pose.position.x, 0.3f);
}
