// The downloads page against a slow media host on loopback, with the real transport: what
// a visitor's taps do while a fetch is still under way.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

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

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A host that sends each file in small pieces with a pause between them.
struct SlowHost {
    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::atomic<int> requests{0};

    void serve(const std::string& path, std::string body, int pieces, int pauseMs) {
        server.Get(path, [this, body = std::move(body), pieces, pauseMs](const httplib::Request&, httplib::Response& res) {
            ++requests;
            const std::size_t piece = (body.size() + pieces - 1) / pieces;
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body, piece, pauseMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                                         return sink.write(body.data() + offset, std::min(piece, body.size() - offset));
                                     });
        });
    }
    void start() {
        port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowHost() {
        server.stop();
        if (serving.joinable()) serving.join();
    }
};

struct DownloadsPage : ::testing::Test {
    SlowHost host;
    fs::path data = fs::temp_directory_path() / ("downloads-host-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    std::unique_ptr<platform::CurlTransport> transport;
    testing_support::FakeReachability network{true};
    platform::Settings settings{shop::defaultSettings()};
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;

    void SetUp() override {
        fs::remove_all(data);
        fs::create_directories(data / "videos");
        std::ofstream(data / "videos/monar.zip") << "PK";  // present: the archive is not fetched
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(data);
    }
    void open() {
        host.start();
        transport = std::make_unique<platform::CurlTransport>();
        settings.set("dataDir", data.string());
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
    for (std::size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<char>(i * 7 % 251);
    host.serve("/media/2.mp4", clip, 8, 40);
    open();
    tap("canvas/list/ruru2");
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
    std::atomic<char> flag{'1'};
    host.server.Get("/media/up.txt", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content(std::string(1, flag.load()), "text/plain");
    });
    open();
    tap("canvas/list/update");
    frames(150);
    EXPECT_FALSE(node("canvas/status/last")->shown()) << "answered from the old flag";
    EXPECT_FALSE(node("canvas/status/exists")->shown());
    frames(600);
    EXPECT_TRUE(node("canvas/status/exists")->shown());
    EXPECT_FALSE(node("canvas/status/last")->shown());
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
    host.serve("/media/ruru.mp4", clip, 10, 60);
    std::atomic<bool> broken{true};
    host.server.Get("/media/3.mp4", [&](const httplib::Request&, httplib::Response& res) {
        if (broken) res.status = 500;
        else res.set_content("clip three", "video/mp4");
    });
    open();
    auto text = [&](const std::string& row) { return node("canvas/list/" + row + "/state")->get<platform::Text>()->text; };
    auto shown = [&](const std::string& path) { return node(path)->shown(); };
    auto bar = [&] { return node("canvas/list/ruru/bar")->get<platform::Slider>()->value; };
    frames(20);
    EXPECT_EQ(text("ruru"), "دریافت نشده");
    EXPECT_FALSE(shown("canvas/list/ruru/bar"));
    EXPECT_FALSE(shown("canvas/list/ruru/retry"));

    tap("canvas/list/ruru");
    frames(200);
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
    EXPECT_FALSE(fs::exists(data / "videos/3.mp4"));
    broken = false;
    tap("canvas/list/ruru3/retry");
    frames(200);
    EXPECT_EQ(text("ruru3"), "دریافت شد");
    EXPECT_FALSE(shown("canvas/list/ruru3/retry"));
    EXPECT_EQ(readFile(data / "videos/3.mp4"), "clip three");
}

}  // namespace
