// Code written for the main thread stops a debug build when another thread calls it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/links/link_hub.h"
#include "platform/loop/scheduler.h"
#include "platform/pictures/decoder.h"
#include "platform/util/main_thread.h"
#include "tests/support/scripted_transport.h"

namespace {

// Joins before returning, so f may capture the caller's locals by reference, and what it wrote can
// be read afterwards without a lock.
template <class F>
void fromAWorker(F f) {
    std::thread t(f);
    t.join();
}

#ifdef NDEBUG
// A macro, not a function: GTEST_SKIP returns from the function it stands in, which has to be the
// test itself.
#define SKIP_WITHOUT_THE_ASSERTIONS() GTEST_SKIP() << "the main-thread assertions are in debug builds only"
#else
#define SKIP_WITHOUT_THE_ASSERTIONS() (void)0
#endif

TEST(MainThread, TheThreadThatRunsMainIsTheMainThread) {
    EXPECT_TRUE(platform::onMainThread());
    // Starts as true, so the check below passes only if the worker really wrote its answer.
    bool there = true;
    fromAWorker([&] { there = platform::onMainThread(); });
    EXPECT_FALSE(there);
}

TEST(MainThreadDeathTest, MainThreadOnlyCallsFromAWorkerStop) {
    SKIP_WITHOUT_THE_ASSERTIONS();
    // This style runs the test program anew for each death check instead of only forking, which
    // matters because the statements start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::ScriptedTransport transport;
    platform::Scheduler::Clocks clocks;
    platform::Scheduler scheduler(transport, clocks);
    EXPECT_DEATH(fromAWorker([&] { scheduler.signal(scheduler.newEvent()); }), "signal: called off the main thread");
    platform::pictures::PictureDecoder decoder;
    EXPECT_DEATH(fromAWorker([&] { decoder.collect([](std::uint64_t) {}); }), "collect: called off the main thread");
    EXPECT_DEATH(fromAWorker([&] { decoder.cancel(1); }), "cancel: called off the main thread");
    // The expected message names newJob, not start: the call is stopped there, one level further
    // in.
    EXPECT_DEATH(fromAWorker([&] { decoder.start("", {1, 1}); }), "newJob: called off the main thread");
    platform::LinkHub links;
    EXPECT_DEATH(fromAWorker([&] { links.activate("kitshop://x"); }), "activate: called off the main thread");
}

}  // namespace
