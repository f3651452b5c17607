// Physics ray casts against boxes and spheres of a scene.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/collider_raycast.h"
#include "tests/view3d/view_fixture.h"

using namespace platform;
using gfx::Collider;
using gfx::Ray;

namespace {

Node& addCollider(Node& parent, const char* name, Collider::Shape shape, glm::vec3 at, glm::vec3 size, float radius = 0.5f) {
    auto& n = parent.addChild(std::make_unique<Node>(name));
    n.add<gfx::Spatial>().position = at;
    auto& c = n.add<Collider>();
    c.shape = shape;
    c.size = size;
    c.radius = radius;
    return n;
}

}  // namespace

TEST(ColliderRaycast, NearestBoxOrSphereAlongTheRay) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    Node& root = *f.node("world");
    // The scene's own model collider sits at (0, 0.15, -1.2); move it out of the way.
    f.node("world/model")->setActive(false);
    Node& box = addCollider(root, "Sphereoff", Collider::Shape::Box, {0, 1, -3}, {1, 1, 1});
    Node& ball = addCollider(root, "Sphere", Collider::Shape::Sphere, {0, 1, -6}, {}, 0.5f);
    addCollider(root, "web", Collider::Shape::Sphere, {3, 1, -3}, {}, 0.25f);

    Ray ahead{{0, 1, 0}, {0, 0, -1}};
    auto hit = physics::raycast(*f.app->scene(), ahead);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "Sphereoff");
    EXPECT_NEAR(hit->distance, 2.5f, 1e-4);

    box.setActive(false);  // hidden objects are not hit
    hit = physics::raycast(*f.app->scene(), ahead);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "Sphere");
    EXPECT_NEAR(hit->distance, 5.5f, 1e-4);

    EXPECT_FALSE(physics::raycast(*f.app->scene(), ahead, 5.0f)) << "beyond the distance asked";
    EXPECT_FALSE(physics::raycast(*f.app->scene(), {{0, 1, 0}, {0, 0, 1}})) << "looking away";

    // Turned and scaled: a box 1 x 1 x 4 turned 90 degrees about Y reaches 2 m along X.
    ball.setActive(false);
    Node& beam = addCollider(root, "beam", Collider::Shape::Box, {0, 1, -3}, {1, 1, 4});
    beam.get<gfx::Spatial>()->rotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
    beam.get<gfx::Spatial>()->scale = glm::vec3(0.5f);  // now 2 m long, 0.5 m thick
    hit = physics::raycast(*f.app->scene(), {{0.9f, 1, 0}, {0, 0, -1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "beam");
    EXPECT_NEAR(hit->distance, 2.75f, 1e-4);
    EXPECT_FALSE(physics::raycast(*f.app->scene(), {{1.1f, 1, 0}, {0, 0, -1}})) << "past the beam's end";
}

TEST(ColliderRaycast, FromTheMainCameraThroughAScreenPoint) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    // The scene's model (collider 0.3 m cube at (0, 0.15, -1.2)) seen straight ahead.
    f.tracking()->setPose({0, 0.15f, 0}, 0, 0);
    f.node("world/model")->get<gfx::Spatial>()->rotation = glm::quat(1, 0, 0, 0);
    f.frames(1);
    auto hit = physics::raycastFromCamera(*f.app, {270, 480});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "model");
    EXPECT_NEAR(hit->distance, 1.05f, 1e-3);
    EXPECT_FALSE(physics::raycastFromCamera(*f.app, {10, 480})) << "the frame's edge passes the model";

    auto bounds = physics::worldBounds(*hit->node->get<gfx::Collider>());
    EXPECT_NEAR(bounds.size().y, 0.3f, 1e-5);
}
