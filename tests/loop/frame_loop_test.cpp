// The run loop: transfers resume their tasks between frames, and a loop with nothing
// due sleeps until a timer, a transfer, input or a wakeup gives it something to do.
#include "platform/loop/frame_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/loop/app_context.h"
#include "platform/loop/task.h"
#include "platform/net/curl_transport.h"
#include "platform/store/memory_stores.h"
#include "tests/engine/probe_behaviour.h"
#include "tests/net/test_server.h"
#include "tests/support/fake_reachability.h"

using namespace platform;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;
using testing_support::Probe;

namespace {

// An app on the real transport and the real clock, showing the probe scene.
struct LoopApp {
    // Members are built from the top down and destroyed from the bottom up, so the stores,
    // transport and clock exist before the app that is built on them and outlive it. Keep the app
    // below them.
    MemoryCredentialStore credentials;
    MemoryPrefStore prefs{credentials};
    CurlTransport transport;
    testing_support::FakeReachability network{true};
    Settings settings;
    SteadyClock clock;
    BehaviourRegistry registry;
    std::unique_ptr<AppContext> app;
    // Stays null when the scene does not load, so each test checks it before going on.
    Probe* probe = nullptr;
    int draws = 0;

    LoopApp() {
        registry.add<Probe>("Probe");
        app = std::make_unique<AppContext>(Services{prefs, transport, network, settings, clock}, registry, TEST_FIXTURES);
        // Drawing is replaced by counting, which lets a test tell frames that were drawn from
        // frames that only ran.
        app->setRenderHook([this](Scene&) { ++draws; });
        if (app->scenes().loadNow("probe")) probe = app->scene()->find<Probe>();
    }
};

TEST(FrameLoop, ATransferFinishingBetweenFramesResumesItsTaskBeforeTheNextFrame) {
    net_test::LoopbackServer server;
    server.server().Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.start();
    LoopApp a;
    ASSERT_NE(a.probe, nullptr);
    // Frames far apart, so a resumption that waited for one would show.
    FrameLoop loop(*a.app, {}, 500ms);
    // This turn runs frame 1. The next frame is 500 ms away, far longer than a loopback transfer
    // should need.
    ASSERT_TRUE(loop.turn());
    ASSERT_EQ(loop.frames(), 1u);

    std::uint64_t resumedInFrame = 0;
    std::string body;
    HttpRequest request;
    request.url = server.url("/hi");
    // The lambda captures nothing on purpose: its closure is gone once the call returns, while the
    // coroutine lives on. The request is a value parameter and so is kept in the coroutine's own
    // frame; the references are to locals that outlast the task.
    a.probe->startTask("fetch", [](AppContext& app, HttpRequest r, std::uint64_t& frame, std::string& out) -> Task {
        HttpResult result = co_await fetch(std::move(r));
        frame = app.time().frameCount;
        out = result.body;
    }(*a.app, request, resumedInFrame, body));

    const auto began = steady::now();
    // The turns do all the work here. The loop ends when the body has arrived or when turn()
    // returns false, with two seconds as its deadline.
    while (body.empty() && loop.turn(began + 2s)) {
    }
    EXPECT_EQ(body, "hello");
    // The task noted the frame count as it resumed. A count still at 1 means that no second frame
    // had begun by then.
    EXPECT_EQ(resumedInFrame, 1u) << "the task waited for a frame boundary";
    EXPECT_EQ(loop.frames(), 1u);
}

enum class Cause { Timer, Transfer, Input, Wakeup };

struct IdleCase {
    const char* name;
    Cause cause;
};

// The same test body runs once for each cause, so all four are held to the same quiet period and
// the same limit for waking.
class IdleLoop : public ::testing::TestWithParam<IdleCase> {};

// For a second nothing is due: no frame is drawn, no behaviour runs. Then the cause
// comes due at 1.5 s and a frame follows soon after it.
TEST_P(IdleLoop, SleepsWhileNothingIsDueAndWakesWhenSomethingIs) {
    // The quiet stretch that is checked ends at 1300 ms, which leaves 200 ms before the cause
    // comes due.
    constexpr auto kDue = 1500ms;
    net_test::LoopbackServer server;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(kDue);
        res.set_content("late", "text/plain");
    });
    server.start();
    LoopApp a;
    ASSERT_NE(a.probe, nullptr);

    // The pipe plays the part of an input device: the loop waits on its read end, and a byte
    // written to the other end is the event.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    bool woken = false;
    FrameLoop::Hooks hooks;
    hooks.descriptors = [&](std::vector<WaitFd>& fds) { fds.push_back({pipeFds[0]}); };
    // The zero timeout keeps the pump from blocking the loop. Reading the byte matters as well,
    // since a descriptor left readable would wake the loop again and again.
    hooks.pump = [&] {
        pollfd p{pipeFds[0], POLLIN, 0};
        char byte;
        if (::poll(&p, 1, 0) == 1 && ::read(pipeFds[0], &byte, 1) == 1) {
            a.app->pushPointer({PointerEvent::Kind::Down, 0, {10, 10}});
            woken = true;
        }
        return true;
    };
    // A worker's result arrives: the handler, on the main thread, resumes the task waiting
    // for it, which shows it.
    const std::uint64_t decoded = a.app->scheduler().newEvent();
    std::atomic<bool> workerDone{false};
    a.app->addWakeHandler([&] {
        // The handler checks the flag because a wakeup alone does not say that the worker is done.
        // Signalling here keeps the scheduler on the main thread; the worker touches only the flag
        // and the wakeup.
        if (workerDone) a.app->scheduler().signal(decoded);
    });
    FrameLoop loop(*a.app, std::move(hooks));

    // The due time, the quiet stretch and the deadlines are all measured from this one moment, so
    // time spent on setting up does not shift them against each other.
    const auto began = steady::now();
    std::thread poke;
    switch (GetParam().cause) {
        case Cause::Timer:
            // Scaled time: the sleep must count although no frame ran through it.
            a.probe->startTask("timer", [](bool& flag) -> Task {
                co_await seconds(1.5);
                flag = true;
            }(woken));
            break;
        case Cause::Transfer: {
            HttpRequest r;
            r.url = server.url("/slow");
            // The request is taken by value so that it lives in the coroutine; the local one is
            // gone at the end of this case block.
            a.probe->startTask("fetch", [](HttpRequest request, bool& flag) -> Task {
                HttpResult result = co_await fetch(std::move(request));
                flag = result.body == "late";
            }(r, woken));
            break;
        }
        case Cause::Input:
            poke = std::thread([&] {
                std::this_thread::sleep_until(began + kDue);
                [[maybe_unused]] ssize_t n = ::write(pipeFds[1], "x", 1);
            });
            break;
        case Cause::Wakeup:
            a.probe->startTask("decode", [](std::uint64_t id, Probe& probe, bool& flag) -> Task {
                co_await event(id);
                probe.label->text = "decoded";
                probe.label->node().markDirty();
                flag = true;
            }(decoded, *a.probe, woken));
            poke = std::thread([&] {
                std::this_thread::sleep_until(began + kDue);
                // The flag is set before the notification. The other way round, the handler could
                // run, find it false and leave the task waiting.
                workerDone = true;
                a.app->wakeup().notify();
            });
            break;
    }

    loop.run(began + 300ms);  // the scene's first frames settle
    // These are the counts to compare with after the quiet stretch from 300 ms to 1300 ms.
    // Comparing with zero would not work, as the scene's first frames have already run.
    const auto frames = loop.frames();
    const int draws = a.draws;
    const int updates = a.probe->updates;
    loop.run(began + 1300ms);
    EXPECT_EQ(loop.frames(), frames) << "frames ran with nothing due";
    EXPECT_EQ(a.draws, draws);
    EXPECT_EQ(a.probe->updates, updates) << "behaviours were walked with nothing due";
    EXPECT_FALSE(woken);

    // Both are needed: the cause must have arrived and a frame must have followed it. At three
    // seconds the loop gives up, and the checks below then report what was missing.
    while (!(woken && loop.frames() > frames) && loop.turn(began + 3s)) {
    }
    const auto at = steady::now() - began;
    EXPECT_TRUE(woken);
    EXPECT_GT(loop.frames(), frames);
    // The latest accepted moment is 1500 + 400 = 1900 ms after the start.
    EXPECT_LT(at, kDue + 400ms) << "woke late";
    // Only the input and wakeup cases start a thread. It is joined before the pipe is closed
    // because the input thread writes to it.
    if (poke.joinable()) poke.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

INSTANTIATE_TEST_SUITE_P(Causes, IdleLoop,
                         ::testing::Values(IdleCase{"Timer", Cause::Timer}, IdleCase{"Transfer", Cause::Transfer},
                                           IdleCase{"Input", Cause::Input}, IdleCase{"Wakeup", Cause::Wakeup}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Frames keep to the grid of their deadlines: a late start does not make every later
// frame late (a loop that did so ran at 58 frames a second), and a loop more than a
// whole interval behind starts afresh instead of racing to catch up.
TEST(FrameLoop, TheNextFrameIsDueOnTheGridOfThePreviousDeadline) {
    const steady::time_point t0{std::chrono::seconds(100)};
    const auto interval = std::chrono::nanoseconds(16'666'667);
    struct Case {
        const char* name;
        std::chrono::nanoseconds lateBy;
        std::chrono::nanoseconds expectedFromDeadline;
    } cases[] = {
        {"on time", 0ns, interval},
        {"0.6 ms late", 600us, interval},
        {"late by most of an interval", 16ms, interval},
        {"a whole interval behind", interval, interval + interval},
        {"long idle", 5s, 5s + interval},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameLoop::nextDeadline(t0, t0 + c.lateBy, interval) - t0, c.expectedFromDeadline);
    }
}

}  // namespace
