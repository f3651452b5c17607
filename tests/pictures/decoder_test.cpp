// The app's picture decoder: tasks wait for their pictures while frames go on, a worker
// thread does the decoding and wakes the loop, a stopped task's job is dropped, and
// every picture counts against the one budget.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/loop/scheduler.h"
#include "platform/pictures/decode_wait.h"
#include "tests/support/picture_files.h"
#include "tests/support/scripted_transport.h"

using namespace platform;
using namespace platform::pictures;
using namespace test_pictures;

namespace {

struct Loop {
    testing_support::ScriptedTransport transport;
    Scheduler::Clocks clocks;
    Scheduler scheduler{transport, clocks};
    PictureDecoder decoder;
    explicit Loop(PictureDecoder::Config config) : decoder(config) {}
    ~Loop() { scheduler.stopAll(); }
    void frame() {
        scheduler.beginFrame();
        scheduler.resumeTimersAndFrames();
        decoder.collect([this](std::uint64_t event) { scheduler.signal(event); });
    }
};

PictureDecoder::Config inlineConfig(std::size_t budget = 64u << 20) {
    PictureDecoder::Config c;
    c.inlineDecoding = true;
    c.budgetBytes = budget;
    return c;
}

Task decodeInto(PictureDecoder& d, std::string file, Size shown, DecodeResult& out, std::vector<int>& order, int me) {
    out = co_await decodePicture(d, std::move(file), shown);
    order.push_back(me);
}

TEST(PictureDecoder, AWorkerDecodesWhileFramesGoOnAndWakesTheLoop) {
    PictureDecoder::Config config;
    Loop loop(config);
    std::atomic<int> wakeups{0};
    std::atomic<bool> wokenOffMain{false};
    const auto mainThread = std::this_thread::get_id();
    loop.decoder.setWakeup([&] {
        ++wakeups;
        if (std::this_thread::get_id() != mainThread) wokenOffMain = true;
    });
    PngSpec big;
    big.width = big.height = 3000;
    big.fill = Fill::Zeros;
    DecodeResult a, b;
    std::vector<int> order;
    loop.scheduler.start(nullptr, "a", decodeInto(loop.decoder, makePng(big), {300, 300}, a, order, 1));
    loop.scheduler.start(nullptr, "b", decodeInto(loop.decoder, makeJpeg(640, 480), {64, 48}, b, order, 2));
    int frames = 0;
    while (order.size() < 2 && frames < 20000) {
        loop.frame();
        ++frames;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(order, (std::vector<int>{1, 2})) << "one worker, jobs in the order they came";
    EXPECT_GT(frames, 1) << "frames ran while the pictures were being decoded";
    ASSERT_TRUE(a && b) << a.error << b.error;
    EXPECT_EQ(a.picture->width, 300);
    EXPECT_EQ(b.picture->width, 64);
    EXPECT_EQ(wakeups.load(), 2);
    EXPECT_TRUE(wokenOffMain.load());
}

TEST(PictureDecoder, AStoppedTaskDropsItsJobAndIsNeverResumed) {
    Loop loop(inlineConfig());
    DecodeResult kept, dropped;
    std::vector<int> order;
    loop.scheduler.start(nullptr, "kept", decodeInto(loop.decoder, makePng(40, 40), {}, kept, order, 1));
    TaskHandle stopMe =
        loop.scheduler.start(nullptr, "dropped", decodeInto(loop.decoder, makePng(50, 50), {}, dropped, order, 2));
    EXPECT_EQ(loop.decoder.pending(), 2u);
    loop.scheduler.stop(stopMe);
    EXPECT_EQ(loop.decoder.pending(), 1u);
    loop.frame();
    loop.frame();
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_FALSE(dropped);
    EXPECT_EQ(loop.decoder.budget().used(), 40u * 40 * 4) << "the dropped picture was never made";
}

TEST(PictureDecoder, AllPicturesShareOneBudget) {
    Loop loop(inlineConfig(2 * 40 * 40 * 4));
    DecodeResult r1, r2, r3, r4;
    std::vector<int> order;
    loop.scheduler.start(nullptr, "1", decodeInto(loop.decoder, makePng(40, 40), {}, r1, order, 1));
    loop.scheduler.start(nullptr, "2", decodeInto(loop.decoder, makeJpeg(40, 40), {}, r2, order, 2));
    loop.scheduler.start(nullptr, "3", decodeInto(loop.decoder, makePng(40, 40), {}, r3, order, 3));
    loop.frame();
    EXPECT_TRUE(r1 && r2);
    EXPECT_FALSE(r3) << "the budget held two pictures already";
    r1 = {};
    loop.scheduler.start(nullptr, "4", decodeInto(loop.decoder, makePng(40, 40), {}, r4, order, 4));
    loop.frame();
    EXPECT_TRUE(r4) << "a dropped picture gives its share back";
    EXPECT_EQ(loop.decoder.budget().used(), 2u * 40 * 40 * 4);
}

}  // namespace
