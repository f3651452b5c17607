// Pictures the decoder downloads itself, over real HTTP on loopback: the file comes and is
// decoded at its shown size, a file that never came says so, and a task stopped (or a
// decoder stopped) while its file is on the way drops the transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/loop/scheduler.h"
#include "platform/net/curl_transport.h"
#include "platform/loop/decode_wait.h"
#include "tests/net/test_server.h"
#include "tests/support/picture_files.h"
#include "tests/support/scripted_transport.h"

using namespace platform;
using namespace platform::pictures;
using namespace std::chrono_literals;

namespace {

// Runs picture downloads through a real scheduler, decoder and curl transport against servers on
// loopback. A test starts a downloadInto task, which waits on the decoder; each frame then
// collects what the decoder has finished and signals the scheduler, so the task can go on and
// store its result. Frames have to keep running for a task to finish, which is what frameUntil is
// for. The tests with a stalling server instead stop the task or the decoder in mid-transfer and
// watch the server's counters.
struct Loop {
    testing_support::ScriptedTransport transport;  // the loop's own: never used for pictures here
    Scheduler::Clocks clocks;
    // Members are built in the order they are declared, so the transport and clocks given to the
    // scheduler must stay above it.
    Scheduler scheduler{transport, clocks};
    CurlTransport curl;
    PictureDecoder decoder;
    // The decoder gets its downloads from curl while the scheduler keeps the scripted transport,
    // so a picture fetched by the loop would show up in the scripted transport's requests.
    Loop() { decoder.setDownloads(curl.siblings()); }
    // This runs before any member is destroyed, so tasks still waiting on the decoder are stopped
    // while it exists.
    ~Loop() { scheduler.stopAll(); }
    void frame() {
        scheduler.beginFrame();
        scheduler.resumeTimersAndFrames();
        decoder.collect([this](std::uint64_t event) { scheduler.signal(event); });
    }
    // Frames until `done` or 10 s.
    template <class F>
    bool frameUntil(F done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            frame();
            // The pause gives the downloading and decoding threads time to work instead of
            // spinning through frames.
            std::this_thread::sleep_for(200us);
        }
        // Asked once more, because the last frame may have finished the work just as the time ran
        // out.
        return done();
    }
};

HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

// The address is taken by value so the coroutine keeps its own copy across the wait. The decoder,
// result and flag are references and must stay alive until the task ends. The flag is set only
// after the wait, so it stays false for a task stopped there.
Task downloadInto(PictureDecoder& d, std::string url, Size shown, DecodeResult& out, bool& resumed) {
    out = co_await DecodePicture(d, get(url), shown);
    resumed = true;
}

TEST(PictureDownloads, TheDecoderFetchesAndDecodesAndSaysWhatNeverCame) {
    net_test::LoopbackServer server;
    const std::string jpeg = test_pictures::makeJpeg(640, 480);
    server.server().Get("/a.jpg", [&](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg, "image/jpeg"); });
    // Status and content type both look right here, so only the bytes can show that this is no
    // picture.
    server.server().Get("/text.jpg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("not a picture at all", "image/jpeg");
    });
    server.start();
    // No server listens on this port, so the transfer fails without any HTTP status.
    const std::string refused = "http://127.0.0.1:" + std::to_string(net_test::closedLoopbackPort()) + "/a.jpg";

    struct Case {
        std::string url;
        bool picture;
        // Tells a file that never arrived from one that arrived but could not be decoded.
        bool notDownloaded;
        const char* error;  // part of the error text
    };
    const Case cases[] = {
        {server.url("/a.jpg"), true, false, ""},
        {server.url("/missing.jpg"), false, true, "HTTP status 404"},
        {refused, false, true, ""},
        {server.url("/text.jpg"), false, false, ""},
    };
    Loop loop;
    ASSERT_TRUE(loop.decoder.downloadsOffLoop());
    // Sized once and never grown, so the references the tasks hold stay valid.
    std::vector<DecodeResult> results(std::size(cases));
    // A plain array, because an element of std::vector<bool> cannot be bound to the bool& that
    // downloadInto takes.
    bool resumed[std::size(cases)] = {};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        loop.scheduler.start(nullptr, "picture", downloadInto(loop.decoder, cases[i].url, {64, 48}, results[i], resumed[i]));
    ASSERT_TRUE(loop.frameUntil([&] { return std::all_of(std::begin(resumed), std::end(resumed), [](bool b) { return b; }); }));
    EXPECT_TRUE(loop.transport.requests().empty()) << "the loop's transport fetched a picture";

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        const DecodeResult& r = results[i];
        EXPECT_EQ(r.picture != nullptr, cases[i].picture) << r.error;
        EXPECT_EQ(r.notDownloaded, cases[i].notDownloaded);
        if (!cases[i].picture) {
            EXPECT_FALSE(r.error.empty());
        }
        EXPECT_NE(r.error.find(cases[i].error), std::string::npos) << r.error;
    }
    ASSERT_TRUE(results[0].picture);
    // 64 x 48 is a tenth of 640 x 480 on both sides, so the place is matched exactly.
    EXPECT_EQ(results[0].picture->width, 64);
    EXPECT_EQ(results[0].picture->height, 48);
}

// A server that takes the request and never answers; it notes when the client hangs up.
struct StallingServer {
    // The counters are atomic because the server's handler writes them while the test thread reads
    // them.
    std::atomic<int> asked{0};
    std::atomic<int> hungUp{0};
    // Declared after the counters so that they are built before the server and destroyed after it.
    net_test::RawServer server{[this](int socket, const std::atomic<bool>& stopping) {
        net_test::RawServer::readRequestHead(socket);
        ++asked;
        char byte;
        while (!stopping) {
            pollfd p{socket, POLLIN, 0};
            // Waits at most 20 ms at a time, so a stopping server is noticed soon even if the
            // client stays silent.
            if (::poll(&p, 1, 20) == 1) {
                // Zero means the client closed the connection and a negative value that it broke;
                // both count as hanging up. A byte that does arrive is dropped and the wait goes
                // on.
                if (::recv(socket, &byte, 1, 0) <= 0) {
                    ++hungUp;
                    return;
                }
            }
        }
    }};
};

// Unlike frameUntil this runs no frames, so what it waits for has to happen without the loop's
// help.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return done();
}

TEST(PictureDownloads, AStoppedTaskHangsUpItsTransferAndIsNeverResumed) {
    StallingServer stall;
    Loop loop;
    DecodeResult result;
    bool resumed = false;
    const TaskHandle task = loop.scheduler.start(nullptr, "picture",
                                             downloadInto(loop.decoder, stall.server.url("/slow.jpg"), {64, 48}, result, resumed));
    loop.frame();
    // Stopping before the server has read the request might catch a transfer that had not begun.
    ASSERT_TRUE(within(5s, [&] { return stall.asked.load() == 1; }));
    loop.scheduler.stop(task);
    EXPECT_TRUE(within(5s, [&] { return stall.hungUp.load() == 1; })) << "the transfer went on after its task stopped";
    // One more frame gives a late result the chance to reach the stopped task, which the flag
    // would then show.
    loop.frame();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(loop.decoder.pending(), 0u);
}

TEST(PictureDownloads, StoppingTheDecoderHangsUpATransferUnderWay) {
    StallingServer stall;
    Loop loop;
    DecodeResult result;
    bool resumed = false;
    loop.scheduler.start(nullptr, "picture", downloadInto(loop.decoder, stall.server.url("/slow.jpg"), {64, 48}, result, resumed));
    loop.frame();
    ASSERT_TRUE(within(5s, [&] { return stall.asked.load() == 1; }));
    // The scheduler is not told, so the hang-up has to come from the decoder itself.
    loop.decoder.stop();  // returns: its fetching thread lets go of the stalled transfer
    EXPECT_TRUE(within(5s, [&] { return stall.hungUp.load() == 1; }));
    EXPECT_FALSE(resumed);
}

TEST(PictureDownloads, WithoutATransportToCopyTheLoopDownloads) {
    PictureDecoder decoder;
    testing_support::ScriptedTransport scripted;
    // The scripted transport offers nothing the decoder can download with, so fetching stays with
    // the loop.
    decoder.setDownloads(scripted.siblings());
    EXPECT_FALSE(decoder.downloadsOffLoop());
    CurlTransport curl;
    decoder.setDownloads(curl.siblings());
    EXPECT_TRUE(decoder.downloadsOffLoop());
    // Inline decoding wins even though the curl downloads set above are still in place.
    decoder.setInline(true);
    EXPECT_FALSE(decoder.downloadsOffLoop()) << "decoding in the loop downloads in the loop too";
}

}  // namespace
