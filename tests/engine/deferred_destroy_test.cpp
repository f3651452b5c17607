// Destroyed nodes leave the tree at once and their behaviours stop at once, but their
// memory stays until the end of the frame, so code running in that frame may still touch
// what it held (ASan checks that it is still there).
#include <gtest/gtest.h>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "tests/support/app_fixture.h"

using namespace platform;
using testing_support::AppFixture;

namespace {

struct DestroyLog {
    std::vector<std::string> events;
};

class Counter : public Behaviour {
public:
    void update() override {
        log().push_back("update " + node().name());
        if (node().name() == "self" && !gone_) {
            gone_ = true;
            node().parent()->destroyChild(node());
            // Still this behaviour's own memory: the node is freed when the frame ends.
            log().push_back("after self " + std::string(node().retired() ? "retired" : "live"));
        }
    }
    void onDestroy() override { log().push_back("destroy " + node().name()); }
    std::vector<std::string>& log() { return app().state().get<DestroyLog>().events; }

private:
    bool gone_ = false;
};

class Killer : public Behaviour {
public:
    void bind(Binder& b) override { b.field("list", list); }
    void update() override {
        if (done_) return;
        done_ = true;
        Node* first = list->child(0);
        const std::size_t before = scene().behaviours().size();
        list->destroyChildren();
        auto& log = app().state().get<DestroyLog>().events;
        log.push_back("children " + std::to_string(list->childCount()));
        log.push_back("first " + first->name() + (first->retired() ? " retired" : " live"));
        log.push_back("registered " + std::to_string(scene().behaviours().size() - before));
    }
    Node* list = nullptr;

private:
    bool done_ = false;
};

TEST(DeferredDestroy, NodesLeaveAtOnceAndAreFreedAtTheEndOfTheFrame) {
    AppFixture f{TEST_FIXTURES};
    f.registry.add<Counter>("Counter");
    f.registry.add<Killer>("Killer");
    ASSERT_TRUE(f.open("destroy")) << f.app->scenes().lastError();
    EXPECT_EQ(f.app->scene()->behaviours().size(), 6u);
    f.frames(1);
    const std::vector<std::string> expected = {
        // The list's behaviours hear onDestroy at once, children first, and never update.
        "destroy c0", "destroy c1", "destroy inner", "destroy c2",
        "children 0", "first c0 retired", "registered 0",
        // A behaviour destroying its own node goes on to the end of its update.
        "update self", "destroy self", "after self retired",
    };
    EXPECT_EQ(f.app->state().get<DestroyLog>().events, expected);
    // Freed once the frame ended: only the killer is left.
    EXPECT_EQ(f.app->scene()->behaviours().size(), 1u);
    f.frames(1);
    EXPECT_EQ(f.app->state().get<DestroyLog>().events.size(), expected.size());
}

}  // namespace
