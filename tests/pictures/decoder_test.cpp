// The app's picture decoder: tasks wait for their pictures while frames go on, a worker
// thread does the decoding and wakes the loop, a stopped task's job is dropped, and
// every picture counts against the one budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/loop/scheduler.h"
#include "platform/loop/decode_wait.h"
#include "tests/support/picture_files.h"
#include "tests/support/scripted_transport.h"

using namespace platform;
using namespace platform::pictures;
using namespace test_pictures;

namespace {

// Runs the app's picture decoder under a scheduler, one frame at a time, and checks what reaches
// the waiting tasks. A started task runs up to its wait and leaves a job with the decoder. Each
// frame then collects finished jobs and signals their events, which resumes the tasks to store
// their results. Some tests use worker threads and loop over frames until all results are in,
// others decode inline so that a fixed number of frames is enough. Tasks must be stopped while the
// decoder still exists, so the destructor does that before the members go.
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

// Without workers a job stays pending until a frame collects it, so a test can stop a task or
// count jobs before anything is decoded.
PictureDecoder::Config inlineConfig(std::size_t budget = 64u << 20) {
    PictureDecoder::Config c;
    c.inlineDecoding = true;
    c.budgetBytes = budget;
    return c;
}

// The file is taken by value because the task outlives the call that starts it; out and order are
// references and must stay alive until the task finishes or is stopped. The order records when
// tasks resume.
Task decodeInto(PictureDecoder& d, std::string file, Size shown, DecodeResult& out, std::vector<int>& order, int me) {
    out = co_await decodePicture(d, std::move(file), shown);
    order.push_back(me);
}

TEST(PictureDecoder, AWorkerDecodesWhileFramesGoOnAndWakesTheLoop) {
    PictureDecoder::Config config;
    config.workers = 1;
    Loop loop(config);
    // Atomic because the wakeup is called from the worker thread while the test thread runs
    // frames.
    std::atomic<int> wakeups{0};
    std::atomic<bool> wokenOffMain{false};
    const auto mainThread = std::this_thread::get_id();
    loop.decoder.setWakeup([&] {
        ++wakeups;
        if (std::this_thread::get_id() != mainThread) wokenOffMain = true;
    });
    PngSpec big;
    // Nine million pixels of zeros keep the worker busy for several frames, though the file
    // compresses well.
    big.width = big.height = 3000;
    big.fill = Fill::Zeros;
    DecodeResult a, b;
    std::vector<int> order;
    loop.scheduler.start(nullptr, "a", decodeInto(loop.decoder, makePng(big), {300, 300}, a, order, 1));
    loop.scheduler.start(nullptr, "b", decodeInto(loop.decoder, makeJpeg(640, 480), {64, 48}, b, order, 2));
    int frames = 0;
    // The frame limit, at least 4 s of sleeping, turns a lost wakeup or job into a failed
    // assertion instead of a hang.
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
    // The second frame gives a wrongly kept job another chance to resume its task.
    loop.frame();
    loop.frame();
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_FALSE(dropped);
    // 40 x 40 pixels at 4 bytes is 6400; the dropped picture would have added 10000.
    EXPECT_EQ(loop.decoder.budget().used(), 40u * 40 * 4) << "the dropped picture was never made";
}

TEST(PictureDecoder, AllPicturesShareOneBudget) {
    // 12800 bytes, exactly two pictures of 6400, so the third is refused whatever its format.
    Loop loop(inlineConfig(2 * 40 * 40 * 4));
    DecodeResult r1, r2, r3, r4;
    std::vector<int> order;
    loop.scheduler.start(nullptr, "1", decodeInto(loop.decoder, makePng(40, 40), {}, r1, order, 1));
    loop.scheduler.start(nullptr, "2", decodeInto(loop.decoder, makeJpeg(40, 40), {}, r2, order, 2));
    loop.scheduler.start(nullptr, "3", decodeInto(loop.decoder, makePng(40, 40), {}, r3, order, 3));
    loop.frame();
    EXPECT_TRUE(r1 && r2);
    EXPECT_FALSE(r3) << "the budget held two pictures already";
    // Clearing the result releases its picture: use falls to 6400, and the fourth picture brings
    // it back to 12800.
    r1 = {};
    loop.scheduler.start(nullptr, "4", decodeInto(loop.decoder, makePng(40, 40), {}, r4, order, 4));
    loop.frame();
    EXPECT_TRUE(r4) << "a dropped picture gives its share back";
    EXPECT_EQ(loop.decoder.budget().used(), 2u * 40 * 40 * 4);
}

// Small pictures decode side by side and never queue behind a large file; large files
// (whose working memory is the big cost) are decoded one at a time.
TEST(PictureDecoder, SmallPicturesPassALargeOneAndLargeOnesTakeTurns) {
    PictureDecoder::Config config;
    config.workers = 4;
    // The 3000 x 3000 files lie above this limit and the 64 x 48 ones, 3072 pixels, far below it.
    config.largePixels = 1000 * 1000;
    Loop loop(config);
    PngSpec big;
    big.width = big.height = 3000;
    big.fill = Fill::Zeros;
    const std::string large = makePng(big), small = makeJpeg(64, 48);  // made first: making them takes a while
    std::vector<DecodeResult> results(6);
    std::vector<int> order;
    // The large files start first, so a plain first-come queue would put 0 to 2 ahead of the small
    // 3 to 5.
    for (int k = 0; k < 3; ++k)
        loop.scheduler.start(nullptr, "large", decodeInto(loop.decoder, large, {300, 300}, results[k], order, k));
    for (int k = 3; k < 6; ++k)
        loop.scheduler.start(nullptr, "small", decodeInto(loop.decoder, small, {}, results[k], order, k));
    for (int frames = 0; order.size() < 6 && frames < 50000; ++frames) {
        loop.frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(order.size(), 6u);
    for (const auto& r : results) EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(loop.decoder.largestLargeOverlap(), 1) << "two large files were decoded at once";
    // The three large files hold each other back; a small one waits for none of them.
    const auto firstLarge = std::find_if(order.begin(), order.end(), [](int k) { return k < 3; });
    // One small picture may come late: 3, 4, 0, 5, 1, 2 passes, while 3, 0, 4, 5, 1, 2 fails.
    EXPECT_GE(std::count_if(order.begin(), firstLarge, [](int k) { return k >= 3; }), 2)
        << "small pictures waited behind the large ones: " << ::testing::PrintToString(order);
}

TEST(PictureHeader, DimensionsComeFromTheHeaderAlone) {
    JpegSpec progressive;
    progressive.width = 123;
    progressive.height = 45;
    progressive.progressive = true;
    const std::string png = makePng(70, 30);
    const std::string jpeg = makeJpeg(640, 480);
    // A size of 0 x 0 means the header could not be read. The PNG cut at 20 bytes still holds its
    // width but not its height, and must give 0 x 0 rather than half a size.
    struct Case {
        const char* what;
        std::string bytes;
        Size expected;
    } cases[] = {
        {"PNG", png, {70, 30}},
        {"PNG header only, huge", pngHeaderOnly(40000, 20000), {40000, 20000}},
        {"baseline JPEG", jpeg, {640, 480}},
        {"progressive JPEG", makeJpeg(progressive), {123, 45}},
        {"PNG cut inside IHDR", png.substr(0, 20), {0, 0}},
        {"JPEG cut before its frame header", jpeg.substr(0, 40), {0, 0}},
        {"neither", "GIF89a and then some bytes", {0, 0}},
        {"empty", "", {0, 0}},
    };
    for (const auto& c : cases) {
        const Size got = headerSize(c.bytes);
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
    }
}

}  // namespace
