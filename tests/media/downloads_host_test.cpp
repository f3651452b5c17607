// The downloads page against a slow media host on loopback, with the real transport: what
// a visitor's taps do while a fetch is still under way.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/store/memory_stores.h"
#include "tests/support/fake_reachability.h"

namespace fs = std::filesystem;

namespace {

// Runs the downloads scene on the test thread while a loopback server answers from a thread of its
// own, then compares node state and stored files at chosen moments. A test scripts the host's
// replies first, starts the host to learn its port, puts that port into the `mediaHost` setting
// and only then builds the app. From there, taps start fetches and `frames()` lets real time pass
// so that the app can take in what arrived. The pauses in the replies and the times given to
// `frames()` belong together: a check made mid-transfer holds only while the reply lasts longer
// than the frames before it. Values that both threads touch are atomic or under a mutex.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The default-made second iterator marks the end of the stream. A file that can't be opened
    // gives an empty string, so callers that must tell absent from empty check `fs::exists` as
    // well.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A host that sends each file in small pieces with a pause between them.
struct SlowHost {
    httplib::Server server;
    std::thread serving;
    int port = 0;
    // Counts handler calls, one per request however many pieces the reply takes. Atomic because
    // the server's threads raise it and the test thread reads it.
    std::atomic<int> requests{0};

    // A reply lasts about `pieces` times `pauseMs`: 8 pieces with 40 ms pauses take some 320 ms.
    // `pieces` must be at least 1, since the body size is divided by it.
    void serve(const std::string& path, std::string body, int pieces, int pauseMs) {
        server.Get(path, [this, body = std::move(body), pieces, pauseMs](const httplib::Request&, httplib::Response& res) {
            ++requests;
            // Rounds up so that the body never needs more than `pieces` writes: 10 bytes in 4
            // pieces gives 3, sent as 3, 3, 3 and 1.
            const std::size_t piece = (body.size() + pieces - 1) / pieces;
            // The server calls the provider again with a growing offset until the whole size is
            // sent. That happens after the handler has returned, so the provider holds its own
            // copy of the body.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body, piece, pauseMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                                         // The last piece is cut to what is left, so the write
                                         // never runs past the end of the body.
                                         return sink.write(body.data() + offset, std::min(piece, body.size() - offset));
                                     });
        });
    }
    void start() {
        // Binding happens before the thread starts, so the port is known as soon as `start()`
        // returns.
        port = server.bind_to_any_port("127.0.0.1");
        // Listening blocks until `stop()`, hence the thread. The wait after it keeps a test from
        // going on, or tearing down, before the server really runs.
        serving = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowHost() {
        // Stopping comes before the join, because the thread ends only when listening does. A host
        // that was never started has no thread to join.
        server.stop();
        if (serving.joinable()) serving.join();
    }
};

struct DownloadsPage : ::testing::Test {
    SlowHost host;
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder.
    fs::path data = fs::temp_directory_path() / ("downloads-host-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::MemoryCredentialStore credentials;
    // Built from `credentials`, so it has to be declared after it: members are initialised in
    // order of declaration.
    platform::MemoryPrefStore prefs{credentials};
    std::unique_ptr<platform::CurlTransport> transport;
    testing_support::FakeReachability network{true};
    platform::Settings settings{shop::defaultSettings()};
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    // Declared last, after the services it is built on, so that it would also be destroyed before
    // them.
    std::unique_ptr<platform::AppContext> app;

    void SetUp() override {
        fs::remove_all(data);
        fs::create_directories(data / "videos");
        std::ofstream(data / "videos/monar.zip") << "PK";  // present: the archive is not fetched
    }
    void TearDown() override {
        // The app goes while its transport, settings and folder still exist; removing the folder
        // first would pull it from under a running page.
        app.reset();
        fs::remove_all(data);
    }
    // Call it after the routes are registered and any earlier files are written, since it starts
    // the server and runs the page's first frame.
    void open() {
        host.start();
        transport = std::make_unique<platform::CurlTransport>();
        settings.set("dataDir", data.string());
        // The port is 0 until `host.start()` has run, so this can't move above it.
        settings.set("mediaHost", "http://127.0.0.1:" + std::to_string(host.port) + "/");
        shop::registerAllBehaviours(registry);
        app = std::make_unique<platform::AppContext>(platform::Services{prefs, *transport, network, settings, clock},
                                                     registry, SHOP_SOURCE_ASSETS);
        ASSERT_TRUE(app->scenes().loadNow("downloads"));
        app->frame();
    }
    platform::Node* node(const std::string& path) { return app->scene()->findNode(path); }
    // A finger's tap on the node, as the page binds it.
    void tap(const std::string& path) { node(path)->get<platform::Button>()->tap(); }
    // Frames for `ms` of real time, as the loop would run them.
    void frames(int ms) {
        // Counts real time, not frames, because the host sleeps in real time too. With 5 ms
        // between frames, 200 ms gives at most about 40 of them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            app->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// Two taps on one file while its fetch runs: one transfer, and the stored file is whole.
TEST_F(DownloadsPage, ASecondTapJoinsTheFetchUnderWay) {
    std::string clip(240000, '\0');
    // The values repeat every 251 bytes, which doesn't divide the 30000-byte piece, so a piece
    // lost, doubled or out of place shows in the comparison.
    for (std::size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<char>(i * 7 % 251);
    host.serve("/media/2.mp4", clip, 8, 40);
    open();
    tap("canvas/list/ruru2");
    // The second tap has to fall inside the transfer of about 320 ms; 60 ms is well before its
    // end.
    frames(60);
    tap("canvas/list/ruru2");
    frames(900);
    EXPECT_EQ(host.requests.load(), 1);
    ASSERT_TRUE(fs::exists(data / "videos/2.mp4"));
    EXPECT_TRUE(readFile(data / "videos/2.mp4") == clip);
    EXPECT_FALSE(fs::exists(data / "videos/2.mp4.part"));
}

// The update button gives one answer, and only once the flag it fetched is in: not the
// old flag's answer first, never both.
TEST_F(DownloadsPage, TheUpdateButtonAnswersFromTheFetchedFlag) {
    std::ofstream(data / "up.txt") << "0";  // the last run's flag: up to date
    // Read on the server's thread and changed by the test between the two requests.
    std::atomic<char> flag{'1'};
    host.server.Get("/media/up.txt", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content(std::string(1, flag.load()), "text/plain");
    });
    open();
    tap("canvas/list/update");
    // Half of the host's 300 ms delay: the request is out, the answer can't be in. The next 600 ms
    // leave ample room for it.
    frames(150);
    EXPECT_FALSE(node("canvas/status/last")->shown()) << "answered from the old flag";
    EXPECT_FALSE(node("canvas/status/exists")->shown());
    frames(600);
    EXPECT_TRUE(node("canvas/status/exists")->shown());
    EXPECT_FALSE(node("canvas/status/last")->shown());
    // The fetched flag has replaced the stored "0", so the new answer and the file agree.
    EXPECT_EQ(readFile(data / "up.txt"), "1");

    // Asked again with the host saying "up to date": the earlier answer gives way.
    flag = '0';
    tap("canvas/list/update");
    frames(100);
    EXPECT_FALSE(node("canvas/status/exists")->shown()) << "the earlier answer stands while the flag comes";
    frames(600);
    EXPECT_TRUE(node("canvas/status/last")->shown());
    EXPECT_FALSE(node("canvas/status/exists")->shown());
}

// Each row says where its file stands, in Persian: not fetched, fetching with a bar that
// moves, fetched; a failure says so and offers to try again, which fetches anew.
TEST_F(DownloadsPage, EachRowShowsItsFilesState) {
    std::string clip(400000, 'v');
    // Ten pieces of 40000 bytes with 60 ms pauses, about 600 ms in all, long enough to look at the
    // bar twice on the way.
    host.serve("/media/ruru.mp4", clip, 10, 60);
    std::atomic<bool> broken{true};
    host.server.Get("/media/3.mp4", [&](const httplib::Request&, httplib::Response& res) {
        if (broken) res.status = 500;
        else res.set_content("clip three", "video/mp4");
    });
    open();
    // These helpers look the node up at every call, so each check reads the state of that moment.
    auto text = [&](const std::string& row) { return node("canvas/list/" + row + "/state")->get<platform::Text>()->text; };
    auto shown = [&](const std::string& path) { return node(path)->shown(); };
    auto bar = [&] { return node("canvas/list/ruru/bar")->get<platform::Slider>()->value; };
    frames(20);
    EXPECT_EQ(text("ruru"), "دریافت نشده");
    EXPECT_FALSE(shown("canvas/list/ruru/bar"));
    EXPECT_FALSE(shown("canvas/list/ruru/retry"));

    tap("canvas/list/ruru");
    // About three pieces have left the host by now, near 0.3 of the file; after the next 200 ms it
    // is about six.
    frames(200);
    // `rfind` from position 0 matches only at the start, so this checks the prefix and leaves the
    // changing percentage open.
    EXPECT_EQ(text("ruru").rfind("در حال دریافت… ", 0), 0u) << text("ruru");
    EXPECT_NE(text("ruru").find("٪"), std::string::npos);
    EXPECT_TRUE(shown("canvas/list/ruru/bar"));
    const float early = bar();
    EXPECT_GT(early, 0.0f);
    frames(200);
    EXPECT_GT(bar(), early) << "the bar moves with the transfer";
    frames(700);
    EXPECT_EQ(text("ruru"), "دریافت شد");
    EXPECT_FALSE(shown("canvas/list/ruru/bar"));
    EXPECT_TRUE(fs::exists(data / "videos/ruru.mp4"));

    tap("canvas/list/ruru3");
    frames(200);
    EXPECT_EQ(text("ruru3"), "دریافت نشد");
    EXPECT_TRUE(shown("canvas/list/ruru3/retry"));
    // The error reply must not end up stored under the video's name, where it would pass for a
    // fetched file.
    EXPECT_FALSE(fs::exists(data / "videos/3.mp4"));
    broken = false;
    tap("canvas/list/ruru3/retry");
    frames(200);
    EXPECT_EQ(text("ruru3"), "دریافت شد");
    EXPECT_FALSE(shown("canvas/list/ruru3/retry"));
    EXPECT_EQ(readFile(data / "videos/3.mp4"), "clip three");
}

// A host spoken to byte by byte: each request's head is recorded and answered by the
// test's own script, so a reply can break off part way or carry a range.
struct RawHost {
    int listener = -1;
    int port = 0;
    std::thread serving;
    // Guards `heads`, which the serving thread fills and the test reads.
    std::mutex m;
    std::vector<std::string> heads;
    // Runs on the serving thread and must be set before `start()`. It only writes the reply; the
    // loop closes the connection afterwards.
    std::function<void(int fd, const std::string& head)> answer;

    void start() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port asked for is 0 and the system picks a free one; `getsockname` then
        // reads back which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(listener, 8);
        // Takes one connection at a time, so replies never overlap and a second client waits in
        // the listen queue. The socket already listens at this point, so a client may connect as
        // soon as `start()` returns.
        serving = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0) return;
                std::string head;
                char c;
                while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) head += c;
                {
                    // Recorded before the answer is sent, so a client that has its reply also has
                    // its head in the list. The lock is released before the script runs.
                    std::lock_guard lock(m);
                    heads.push_back(head);
                }
                answer(fd, head);
                ::close(fd);
            }
        });
    }
    ~RawHost() {
        // The shutdown wakes a blocked `accept`, which then fails and ends the loop; without it
        // the join would wait for a client that never comes.
        if (listener >= 0) ::shutdown(listener, SHUT_RDWR), ::close(listener);
        if (serving.joinable()) serving.join();
    }
    static void send(int fd, const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            // A single write may take only part of the bytes, so the loop goes on from where it
            // stopped. It gives up when the client is gone.
            const auto n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
    static std::string header(const std::string& head, const std::string& name) {
        // Matches the name exactly, upper and lower case included, and only at the start of a line
        // after the request line. An absent header gives an empty string.
        const auto at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos) return {};
        // Skips the line break, the name and the colon with its space: 2 + name + 2.
        const auto from = at + name.size() + 4;
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

// A fetch that broke goes on with a range request for the rest, on the condition that the
// file is still the one it began; a file that changed meanwhile comes whole, never spliced.
TEST_F(DownloadsPage, ABrokenFetchResumesWithARange) {
    auto pattern = [](char seed) {
        std::string s(300000, '\0');
        // The seed shifts every byte, so `first` and `second` differ at each position and a splice
        // of the two can't equal either.
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(seed + i * 31 % 97);
        return s;
    };
    const std::string clip = pattern('a'), first = pattern('x'), second = pattern('q');
    RawHost raw;
    // 0 while replies break off, 1 once the host answers in full; it also switches the sphere's
    // file and its tag.
    std::atomic<int> round{0};
    raw.answer = [&](int fd, const std::string& head) {
        const bool sphere = head.find("GET /media/vrvideos.mp4 ") == 0;
        const std::string& body = sphere ? (round == 0 ? first : second) : clip;
        const std::string etag = sphere ? (round == 0 ? "\"first\"" : "\"second\"") : "\"clip\"";
        const std::string range = RawHost::header(head, "Range");
        if (round == 0) {  // the connection drops after a third of the file
            // Announces 300000 bytes but sends 100000. The close that follows tells the client
            // that the transfer failed.
            RawHost::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nETag: " + etag +
                                  "\r\nConnection: close\r\n\r\n" + body.substr(0, 100000));
            return;
        }
        // A range is honoured only if the client's tag is still the current one. For the clip it
        // is; the sphere's has gone from "first" to "second", so that request falls through to the
        // full reply.
        if (!range.empty() && RawHost::header(head, "If-Range") == etag) {
            // Drops "bytes=", and `stoul` stops at the dash: "bytes=100000-" gives 100000. The
            // reply then carries 200000 bytes, marked 100000-299999/300000.
            const std::size_t from = std::stoul(range.substr(6));
            RawHost::send(fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(body.size() - from) +
                                  "\r\nContent-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) +
                                  "/" + std::to_string(body.size()) + "\r\nETag: " + etag +
                                  "\r\nConnection: close\r\n\r\n" + body.substr(from));
            return;
        }
        RawHost::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nETag: " + etag +
                              "\r\nConnection: close\r\n\r\n" + body);
    };
    raw.start();
    // The steps of `open()` are repeated here because that one would start the slow host and point
    // the page at it.
    settings.set("mediaHost", "http://127.0.0.1:" + std::to_string(raw.port) + "/");
    transport = std::make_unique<platform::CurlTransport>();
    settings.set("dataDir", data.string());
    shop::registerAllBehaviours(registry);
    app = std::make_unique<platform::AppContext>(platform::Services{prefs, *transport, network, settings, clock}, registry,
                                                 SHOP_SOURCE_ASSETS);
    ASSERT_TRUE(app->scenes().loadNow("downloads"));
    app->frame();

    tap("canvas/list/ruru2");
    tap("canvas/list/vrvideo");
    frames(400);
    EXPECT_FALSE(fs::exists(data / "videos/2.mp4"));
    EXPECT_FALSE(fs::exists(data / "videos/vrvideos.mp4"));
    EXPECT_TRUE(node("canvas/list/ruru2/retry")->shown());

    // Switched only after both first fetches have had time to break; sooner, one of them could get
    // a full reply and nothing would be resumed.
    round = 1;
    tap("canvas/list/ruru2/retry");
    tap("canvas/list/vrvideo/retry");
    frames(400);
    ASSERT_TRUE(fs::exists(data / "videos/2.mp4"));
    EXPECT_TRUE(readFile(data / "videos/2.mp4") == clip) << "the kept third and the rest";
    ASSERT_TRUE(fs::exists(data / "videos/vrvideos.mp4"));
    EXPECT_TRUE(readFile(data / "videos/vrvideos.mp4") == second) << "the new file whole, not spliced onto the old";
    std::vector<std::string> ranges;
    {
        std::lock_guard lock(raw.m);
        for (const auto& h : raw.heads)
            if (h.find("GET /media/2.mp4 ") == 0) ranges.push_back(RawHost::header(h, "Range"));
    }
    // Exactly two requests for the clip: the first without a range, the second from the byte where
    // the first broke off.
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=100000-"}));
    // Both the resumed and the restarted fetch must clear their partial files away.
    for (const auto& e : fs::directory_iterator(data / "videos"))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

}  // namespace
