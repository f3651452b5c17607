// A fetch that breaks part way must not leave a file that a later run takes as present:
// the downloads screen with the real transport against a loopback server.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/scene/behaviour.h"
#include "platform/store/memory_stores.h"
#include "tests/support/fake_reachability.h"

namespace fs = std::filesystem;

namespace {

TEST(BrokenFetch, LeavesNoFileAndTheNextRunFetchesAgain) {
    const std::string whole(200000, 'v');
    // The server's thread reads this while the test changes it between the two runs, so it is
    // atomic.
    std::atomic<bool> breakOff{true};
    httplib::Server server;
    server.Get("/media/2.mp4", [&](const httplib::Request&, httplib::Response& res) {
        // The server calls this again with a growing offset until all 200000 bytes are sent. While
        // the break is on, the call at offset 0 sends 50000 bytes and the one at offset 50000
        // returns false, which drops the connection with 150000 bytes still promised.
        res.set_content_provider(whole.size(), "video/mp4", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (breakOff && offset > 0) return false;  // the connection drops after the first piece
            std::size_t n = std::min<std::size_t>(breakOff ? 50000 : whole.size() - offset, whole.size() - offset);
            return sink.write(whole.data() + offset, n);
        });
    });
    // Binding comes before the thread starts, so the port is known when the app's settings need
    // it.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const fs::path data = fs::temp_directory_path() / ("broken-fetch-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data / "videos");
    std::ofstream(data / "videos/monar.zip") << "PK";  // present: the archive is not fetched

    // Each call builds a whole new app with empty stores, so only the data folder is carried from
    // one run to the next. That makes the second call a later run of the program.
    auto runDownloads = [&] {
        platform::MemoryCredentialStore credentials;
        platform::MemoryPrefStore prefs{credentials};
        platform::CurlTransport transport;
        testing_support::FakeReachability network{true};
        platform::Settings settings{shop::defaultSettings()};
        settings.set("dataDir", data.string());
        settings.set("mediaHost", "http://127.0.0.1:" + std::to_string(port) + "/");
        platform::SteadyClock clock;
        platform::BehaviourRegistry registry;
        shop::registerAllBehaviours(registry);
        platform::AppContext app({prefs, transport, network, settings, clock}, registry, SHOP_SOURCE_ASSETS);
        // A failed ASSERT leaves this lambda only, not the test, and it needs the lambda to return
        // void.
        ASSERT_TRUE(app.scenes().loadNow("downloads"));
        // One frame lets the scene start before the download is asked for.
        app.frame();
        ASSERT_TRUE(app.scene()->behaviourByClass("FileDownloader")->invoke("ruru2"));
        // Frames drive the download on. With 500 rounds of 5 ms the wait is at least two and a
        // half seconds before the check below fails.
        for (int i = 0; i < 500 && app.scene()->behaviourByClass("FileDownloader")->isRunning("ruru2"); ++i) {
            app.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(app.scene()->behaviourByClass("FileDownloader")->isRunning("ruru2"));
    };

    runDownloads();
    EXPECT_FALSE(fs::exists(data / "videos/2.mp4"));
    std::vector<fs::path> left;
    for (auto& e : fs::directory_iterator(data / "videos")) left.push_back(e.path().filename());
    EXPECT_EQ(left, (std::vector<fs::path>{"monar.zip"}));  // no partial file beside it either

    breakOff = false;
    runDownloads();
    ASSERT_TRUE(fs::exists(data / "videos/2.mp4"));
    // The full 200000 bytes show a complete new fetch; a file left from the first run would have
    // 50000.
    EXPECT_EQ(fs::file_size(data / "videos/2.mp4"), whole.size());

    // Stopping has to come first, because the serving thread returns from listening only then and
    // join() would wait for it.
    server.stop();
    serving.join();
    fs::remove_all(data);
}

}  // namespace
