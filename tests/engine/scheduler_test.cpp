// Tasks: waits, completion order, and release of transfers on every way out.
#include <gtest/gtest.h>

#include "platform/loop/task.h"
#include "tests/engine/probe_behaviour.h"
#include "tests/support/app_fixture.h"

using namespace platform;
using testing_support::AppFixture;
using testing_support::Probe;

namespace {

// Runs tasks owned by a Probe against a scripted transport and chosen frame lengths, so every
// resume can be placed exactly. A task runs at once up to its first wait; frames then resume timed
// waits and finished transfers, while an event wait ends with its signal. Stopping a task or
// leaving the scene must cancel its transfer. The tasks write to steps, whose order is what most
// tests compare.
struct TaskFixture : ::testing::Test {
    AppFixture f{TEST_FIXTURES};
    Probe* probe = nullptr;
    std::vector<std::string> steps;

    void SetUp() override {
        f.registry.add<Probe>("Probe");
        ASSERT_TRUE(f.open("probe")) << f.app->scenes().lastError();
        probe = f.app->scene()->find<Probe>();
        ASSERT_NE(probe, nullptr);
    }

    HttpRequest get(const std::string& path) {
        HttpRequest r;
        r.url = "https://shop.test" + path;
        return r;
    }

    // The tag is taken by value, so it lives in the coroutine's frame and is still there after the
    // wait. The fixture itself must outlive the task.
    Task fetchTask(std::string tag) {
        steps.push_back(tag + ":sent");
        HttpResult r = co_await fetch(get("/" + tag));
        steps.push_back(tag + ":" + r.body);
    }
};

TEST_F(TaskFixture, StartRunsToTheFirstWaitAndScaledTimeFollowsTheTimeScale) {
    f.app->time().timeScale = 0.5;
    probe->startTask("wait", [](std::vector<std::string>& s) -> Task {
        s.push_back("before");
        co_await seconds(1.0);
        s.push_back("after");
    }(steps));
    EXPECT_EQ(steps, std::vector<std::string>{"before"});  // ran at once, up to the wait
    // 1.5 real seconds are 0.75 scaled ones, short of the wait. The further 0.6 makes 2.1 real and
    // 1.05 scaled, just past it.
    f.run(1.5, 0.1);
    EXPECT_EQ(steps.size(), 1u) << "1 scaled second is 2 real seconds at time scale 0.5";
    f.run(0.6, 0.1);
    EXPECT_EQ(steps.back(), "after");
}

TEST_F(TaskFixture, RealSecondsIgnoreTheTimeScaleAndNextFrameWaitsOneFrame) {
    // At scale 0 scaled time stands still, so only a wait on real time can end.
    f.app->time().timeScale = 0;
    int frame = -1;
    probe->startTask("real", [](std::vector<std::string>& s) -> Task {
        co_await realSeconds(0.5);
        s.push_back("real");
    }(steps));
    probe->startTask("frame", [](AppContext& app, int& out) -> Task {
        co_await nextFrame();
        out = static_cast<int>(app.time().frameCount);
    }(*f.app, frame));
    f.frames(1, 0.1);
    // The task was started before the first frame, and that very frame resumes it.
    EXPECT_EQ(frame, 1);
    // Six frames of 0.1 make 0.6 real seconds, one frame more than the wait needs.
    f.frames(5, 0.1);
    EXPECT_EQ(steps, std::vector<std::string>{"real"});
}

TEST_F(TaskFixture, CompletionStepsRunInCompletionOrderOnePerTransfer) {
    probe->startTask("a", fetchTask("a"));
    probe->startTask("b", fetchTask("b"));
    probe->startTask("c", fetchTask("c"));
    auto ids = f.transport.pending();
    ASSERT_EQ(ids.size(), 3u);
    // The last request is answered first, so order of completion and order of sending differ and
    // the expected list can tell them apart.
    f.transport.reply(ids[2], 200, "C");
    f.transport.reply(ids[0], 200, "A");
    EXPECT_EQ(steps.size(), 3u) << "nothing resumes outside the frame loop";
    f.frames();
    std::vector<std::string> want{"a:sent", "b:sent", "c:sent", "c:C", "a:A"};
    EXPECT_EQ(steps, want);
    f.transport.reply(ids[1], 200, "B");
    f.frames();
    EXPECT_EQ(steps.back(), "b:B");
    // Tasks that ran to their end are taken off the scheduler without being stopped.
    EXPECT_EQ(f.app->scheduler().count(), 0u);
}

TEST_F(TaskFixture, StoppingATaskCancelsItsTransferAndSkipsItsStep) {
    auto byHandle = probe->startTask("one", fetchTask("one"));
    probe->startTask("two", fetchTask("two"));
    probe->startTask("three", fetchTask("three"));
    // The ids are copied out before the stops, so each transfer can still be asked about
    // afterwards. They are in the order the tasks were started.
    auto ids = f.transport.pending();
    probe->stopTask(byHandle);
    probe->stopTask("two");
    // No frame has run since the stops, so cancelling is immediate.
    EXPECT_TRUE(f.transport.wasCancelled(ids[0]));
    EXPECT_TRUE(f.transport.wasCancelled(ids[1]));
    EXPECT_FALSE(f.transport.wasCancelled(ids[2]));
    probe->stopAllTasks();
    EXPECT_TRUE(f.transport.wasCancelled(ids[2]));
    f.frames(3);
    EXPECT_EQ(f.app->scheduler().count(), 0u);
    // The three entries are the ":sent" ones.
    EXPECT_EQ(steps.size(), 3u) << "no completion step ran";
}

TEST_F(TaskFixture, AStepThatStopsAnotherTaskWhoseTransferFinishedInTheSameFrame) {
    // Still empty when the first task starts. That task takes it by reference and reads it only
    // after its wait, by which time the handle has been filled in.
    TaskHandle second;
    probe->startTask("first", [](Probe& p, TaskHandle& victim, std::vector<std::string>& s) -> Task {
        HttpRequest r;
        r.url = "https://shop.test/first";
        co_await fetch(r);
        p.stopTask(victim);
        s.push_back("first done");
    }(*probe, second, steps));
    second = probe->startTask("second", fetchTask("second"));
    auto ids = f.transport.pending();
    f.transport.reply(ids[0], 200, "");
    // Both transfers are finished before the next frame, so the second task is due when the first
    // one's step stops it. It must be dropped even so, and "late" must not appear.
    f.transport.reply(ids[1], 200, "late");
    f.frames();
    EXPECT_EQ(steps, (std::vector<std::string>{"second:sent", "first done"}));
    EXPECT_EQ(f.app->scheduler().count(), 0u);
}

TEST_F(TaskFixture, ATaskMayStopItselfAndEveryOtherTaskOfItsOwner) {
    probe->startTask("other", fetchTask("other"));
    probe->startTask("self", [](Probe& p, std::vector<std::string>& s) -> Task {
        co_await nextFrame();
        // A running coroutine cannot be destroyed under its own feet, so the current step goes on
        // to its next wait and the task ends there.
        p.stopAllTasks();
        s.push_back("still running this step");
        co_await nextFrame();
        s.push_back("never");
    }(*probe, steps));
    f.frames(3);
    EXPECT_EQ(steps.back(), "still running this step");
    EXPECT_EQ(f.app->scheduler().count(), 0u);
    // One transfer, that of "other"; the stopping task was waiting for a frame and had none.
    EXPECT_EQ(f.transport.cancelled().size(), 1u);
}

TEST_F(TaskFixture, ASceneSwitchMidTransferDestroysTasksAndReleasesTheTransfer) {
    probe->startTask("load", fetchTask("load"));
    auto id = f.transport.pending().at(0);
    f.app->scenes().open("other");
    f.frames();
    EXPECT_EQ(f.sceneName(), "other");
    EXPECT_TRUE(f.transport.wasCancelled(id));
    EXPECT_EQ(f.app->scheduler().count(), 0u);
    // The log is in the app's state, so it can be read after the switch. The probe pointer may not
    // be used any more, since its scene is gone.
    auto& log = f.app->state().get<testing_support::ProbeLog>().events;
    EXPECT_EQ(log.back(), "destroy");
    EXPECT_FALSE(f.transport.hasPending());
    EXPECT_EQ(steps.size(), 1u);
}

TEST_F(TaskFixture, AnExceptionEndsOnlyItsOwnTask) {
    probe->startTask("boom", []() -> Task {
        co_await nextFrame();
        // Thrown after a wait, so it comes up inside the frame loop and not in startTask. The loop
        // must drop this task and go on to the others.
        throw std::runtime_error("bad reply");
    }());
    probe->startTask("fine", fetchTask("fine"));
    f.frames(2);
    // The other transfer is answered only after the exception, which shows that the scheduler
    // still works.
    f.transport.replyNext("ok");
    f.frames();
    EXPECT_EQ(steps.back(), "fine:ok");
    EXPECT_EQ(f.app->scheduler().count(), 0u);
}

}  // namespace

namespace {

// Events from outside the frame (a worker's result, picked up on the main thread).
TEST_F(TaskFixture, AnEventResumesItsTaskAtOnceAndASignalBeforeTheAwaitLetsItPass) {
    Scheduler& s = f.app->scheduler();
    const auto early = s.newEvent(), late = s.newEvent(), dropped = s.newEvent();
    EXPECT_NE(early, late);
    // Nothing waits for this event yet, so the signal has to be remembered until the await asks
    // for it.
    s.signal(early);
    probe->startTask("early", [](std::uint64_t id, std::vector<std::string>& out) -> Task {
        co_await event(id);
        out.push_back("early");
    }(early, steps));
    EXPECT_EQ(steps, std::vector<std::string>{"early"}) << "a signal that came first lets the await pass";

    probe->startTask("late", [](std::uint64_t id, std::vector<std::string>& out) -> Task {
        co_await event(id);
        out.push_back("late");
    }(late, steps));
    auto stopped = probe->startTask("dropped", [](std::uint64_t id, std::vector<std::string>& out) -> Task {
        co_await event(id);
        out.push_back("dropped");
    }(dropped, steps));
    f.frames(3);
    EXPECT_EQ(steps.size(), 1u) << "frames alone do not end an event wait";
    s.signal(late);
    EXPECT_EQ(steps.back(), "late") << "resumed by the signal itself, not by a later frame";
    probe->stopTask(stopped);
    // Its task is already stopped, so the signal finds nobody to resume and must do no harm; the
    // two steps stay "early" and "late".
    s.signal(dropped);
    f.frames(1);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(f.app->scheduler().count(), 0u);
}

}  // namespace
