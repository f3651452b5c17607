// Real requests through libcurl to the reference shop on loopback, from a task of a real
// scene, with the real preference store on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/net/records/envelopes.h"
#include "platform/net/reachability.h"
#include "platform/store/open_stores.h"
#include "server/shop_server.h"

using namespace platform;

namespace {

// Runs a real scene, a libcurl transport and on-disk stores against a shop server in the same
// process, in a directory of its own. SetUp builds server, stores, settings and app in that order,
// since the app is handed the others. A test starts a task on a scene behaviour; the task awaits a
// request and writes the parsed reply into a local of the test, which runUntil watches while it
// turns frames. TearDown takes things down so that the app goes before what it uses.
const char* kKey = "testkey0-e2e1234-abcd-ef0123-456789abcdefghi";

struct LiveApp : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<shop::ShopServer> server;
    std::optional<Stores> stores;
    // Held by pointer so that TearDown can destroy it at a chosen moment, while the server is
    // still up. The reference below is bound once and must not be used after that reset.
    std::unique_ptr<CurlTransport> transportOwner = std::make_unique<CurlTransport>();
    CurlTransport& transport = *transportOwner;
    std::unique_ptr<Reachability> network = makeReachability("on");
    Settings settings{shop::defaultSettings()};
    SteadyClock clock;
    BehaviourRegistry registry;
    std::unique_ptr<AppContext> app;
    // The capture sink writes into this stream by reference, so TearDown puts the previous logger
    // back before the fixture and its stream go away.
    std::ostringstream logText;
    std::shared_ptr<spdlog::logger> previous;

    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files; the
        // removal clears what an earlier run with the same id left behind.
        dir = std::filesystem::temp_directory_path() / ("shop-e2e-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        previous = spdlog::default_logger();
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logText);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
        // Set after the logger is swapped, so the level reaches the capturing one. Debug messages
        // are then captured too, and the credentials test searches them as well.
        spdlog::set_level(spdlog::level::debug);

        shop::ShopServerOptions so;
        so.db_path = (dir / "shop.sqlite").string();
        so.api_key = kKey;
        so.seed = true;
        so.outbox_path = (dir / "outbox.txt").string();
        server = std::make_unique<shop::ShopServer>(so);
        ASSERT_TRUE(server->start());

        stores = openStores(dir / "data");
        ASSERT_TRUE(stores.has_value());
        // The address is read once the server has started, and both settings are in place before
        // the scene loads.
        settings.set("serverUrl", server->baseUrl());
        settings.set("apiKey", kKey);
        shop::registerAllBehaviours(registry);
        app = std::make_unique<AppContext>(Services{*stores->prefs, transport, *network, settings, clock}, registry,
                                           SHOP_SOURCE_ASSETS);
        ASSERT_TRUE(app->scenes().loadNow("regioen"));
        // Start hooks run in a frame, not during the load, so this one frame gives the tests a
        // scene that has already started.
        app->frame();
    }
    void TearDown() override {
        // The app was handed references to the stores and the transport, so it goes first.
        // GoogleTest calls TearDown even when SetUp stopped at an assertion or a test has already
        // reset these members; resetting an empty pointer or optional does nothing.
        app.reset();
        stores.reset();
        transportOwner.reset();  // closes kept-alive connections before the server stops
        if (server) server->stop();
        spdlog::set_default_logger(previous);
        // Comes last, when the stores and the server have let go of their files in it.
        std::filesystem::remove_all(dir);
    }

    // Frames in real time until `done` holds or ten seconds pass.
    template <class F>
    bool runUntil(F done) {
        // The condition is tested before the first frame, so one that already holds runs no frame.
        // The short sleep in the loop gives the transfer and the server real time to work.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            app->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, so a reply that arrives in the very last frame still counts.
        return done();
    }
};

TEST_F(LiveApp, RequestsReachTheShopAndTheirRepliesParse) {
    Behaviour* owner = app->scene()->behaviourByClass("regien");
    // An empty optional means that no reply has been parsed yet, which a default record could not
    // tell apart from an empty reply.
    std::optional<PhotoData3> code;
    std::optional<PhotoData> slides;
    // The lambda captures nothing and takes its state as parameters. Parameters are kept in the
    // coroutine's own frame, while captures would die with the temporary lambda at the end of this
    // statement, long before the task resumes.
    owner->startTask("sms", [](Behaviour& o, std::optional<PhotoData3>& out) -> Task {
        shop::FormFields fields{{"phone", "09120000001"}, {"type", "0"}};
        auto reply = co_await shop::ServerRequest(o, "/sendsms", fields);
        out = PhotoData3::CreateFromJSON(reply.body);
    }(*owner, code));
    owner->startTask("slides", [](Behaviour& o, std::optional<PhotoData>& out) -> Task {
        // This path has no leading slash and the one above has; both forms must reach the shop.
        auto reply = co_await shop::ServerRequest(o, "get_SlideShow", shop::FormFields{});
        out = PhotoData::CreateFromJSON(reply.body);
    }(*owner, slides));
    ASSERT_TRUE(runUntil([&] { return code && slides; }));
    EXPECT_EQ(code->status, "200");
    EXPECT_EQ(code->data, "") << "the code goes to the phone, not into the reply";
    EXPECT_EQ(slides->status, "200");
    // An assertion, because the next line reads element 0.
    ASSERT_FALSE(slides->data.empty());
    EXPECT_FALSE(slides->data[0].img1.empty());
}

TEST_F(LiveApp, AWrongKeyIsRefusedAndAStoppedRequestIsReleased) {
    // Changed after the app was built, so the test relies on the request taking the key from the
    // settings when it is sent.
    settings.set("apiKey", "wrong000-wrong00-wron-wrong0-wrongwrongwrong");
    Behaviour* owner = app->scene()->behaviourByClass("regien");
    std::optional<PhotoData1> reply;
    owner->startTask("login", [](Behaviour& o, std::optional<PhotoData1>& out) -> Task {
        shop::FormFields fields{{"phone", "09120000001"}, {"password", "x"}};
        auto r = co_await shop::ServerRequest(o, "/login", fields);
        out = PhotoData1::CreateFromJSON(r.body);
    }(*owner, reply));
    // A refusal is still a reply with a body to parse, so the test waits for the record and then
    // looks at its status.
    ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));
    EXPECT_NE(reply->status, "200");

    // The transfer starts at once; on loopback it may even have ended already, waiting to
    // be collected. Either way, stopping the task drops it and nothing resumes later.
    bool resumed = false;
    owner->startTask("abandoned", [](Behaviour& o, bool& resumed) -> Task {
        shop::FormFields fields{{"limit", "6"}, {"offset", ""}, {"user_id", ""}};
        co_await shop::ServerRequest(o, "/popular", fields);
        resumed = true;
    }(*owner, resumed));
    owner->stopAllTasks();
    // Checked before another frame runs: the transfer is released by the stop itself, not by a
    // later pass of the loop.
    EXPECT_EQ(transport.inFlight(), 0u);
    // Keeps turning frames for 300 ms, so that a reply still on its way would have time to resume
    // the task and set the flag.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        app->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(resumed);
    EXPECT_EQ(transport.inFlight(), 0u);
}

TEST_F(LiveApp, CredentialsStayOutOfThePlainFilesAndTheLog) {
    const std::string secret = "Very$ecret-Passw0rd";
    const std::string code = "73519";
    app->prefs().setString("password", secret);
    app->prefs().setString("verifynumber", code);
    app->prefs().setString("username", "09120000001");
    app->frame();
    EXPECT_EQ(app->prefs().getString("password"), secret);
    // App and stores are closed first, so the files are read as they stay on disk after a run, not
    // in the middle of one.
    app.reset();
    stores.reset();
    spdlog::default_logger()->flush();
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir / "data")) {
        if (!entry.is_regular_file()) continue;
        // Opened as binary so that the search sees the bytes exactly as stored, whatever the file
        // format.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(code), std::string::npos) << entry.path();
    }
    EXPECT_EQ(logText.str().find(secret), std::string::npos);
    // Reopened, the secrets come back.
    auto again = openStores(dir / "data");
    ASSERT_TRUE(again.has_value());
    // Without this read a store that simply dropped the values would pass the searches above.
    EXPECT_EQ(again->prefs->getString("password"), secret);
    EXPECT_EQ(again->prefs->getString("username"), "09120000001");
}

}  // namespace
