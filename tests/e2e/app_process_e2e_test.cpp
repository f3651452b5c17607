// The app and the shop as real processes: start-up to "main" over real HTTP, driven and
// read through the automation channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/live_shop.h"

using namespace testing_support;

namespace {

// A shop of its own for each test, and an app against it.
struct AppProcess : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("shop-proc-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    LiveShop shop{dir / "shop"};
    LiveApp app{shop, dir / "data"};

    void SetUp() override {
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(shop.start());
    }
    void TearDown() override {
        shop.stop();
        std::filesystem::remove_all(dir);
    }
    void startIntoMain() {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForScene("main"));
    }
};

TEST_F(AppProcess, StartsIntoMainAgainstTheShopAndAnswersAutomation) {
    ASSERT_NO_FATAL_FAILURE(startIntoMain());
    // The home feed hides the interface behind the loading video until its lists arrive.
    ASSERT_TRUE(app.waitFor("canvas", "shown", true));

    auto home = app.send("get canvas/tabbar/tabs/home/icon");
    ASSERT_TRUE(home.value("ok", false)) << home.dump();
    EXPECT_EQ(home["color"], nlohmann::json({251, 102, 0, 255}));
    EXPECT_EQ(home["shown"], true);

    auto bad = app.send("get canvas/no/such/node");
    EXPECT_FALSE(bad.value("ok", true));
    EXPECT_TRUE(bad.contains("error"));

    auto shot = dir / "main.png";
    auto answer = app.send("screenshot " + shot.string());
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    // Persisted by the start-up scene: the server address in the plain store.
    EXPECT_EQ(app.quit(), 0);
    EXPECT_FALSE(filesContaining(app.dataDir(), shop.baseUrl()).empty());
}

// Given only the shop's API address, the app takes the fixed poster and grid pictures
// from that shop's root.
TEST_F(AppProcess, WithoutAWebHostTheFixedPicturesComeFromTheShopsRoot) {
    app.passWebHost = false;
    ASSERT_NO_FATAL_FAILURE(startIntoMain());
    for (const char* target : {"image.postercontainer/0/0", "image.postercontainer/1/0", "image.threeghalebcontianer1/0/0/0"}) {
        SCOPED_TRACE(target);
        nlohmann::json got;
        for (int k = 0; k < 100 && !got.contains("picture"); ++k) {
            got = app.send(std::string("get ") + target);
            ASSERT_TRUE(got.value("ok", false)) << got.dump();
            if (!got.contains("picture")) app.send("wait 0.1");
        }
        ASSERT_TRUE(got.contains("picture")) << got.dump();
        EXPECT_GT(got["picture"][0].get<int>(), 0);
    }
    EXPECT_EQ(app.quit(), 0);
}

std::size_t occurrences(const std::filesystem::path& file, const std::string& needle) {
    std::ifstream in(file);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// A later start hands over only a link the running app takes. Any other is refused by the
// later start itself, with the reason on standard error and exit code 1, and the running
// app hears nothing of it. A later start that judges by another scheme than the running
// app's hands the link over, and the running app refuses it with its reason.
TEST_F(AppProcess, ALaterStartHandsOverOnlyLinksTheAppTakes) {
    ASSERT_NO_FATAL_FAILURE(startIntoMain());
    const std::string prefix = "kitshop://open?main?";
    struct Case {
        std::string link;
        int exitCode;
        const char* said;
        std::vector<std::string> extra = {};
    } cases[] = {
        {"kitshop://open?ma in", 1, "not handed to the running app: it holds a blank"},
        {"kitshop://open?main\x01", 1, "not handed to the running app: it holds a control character"},
        {"http://evil/open?main", 1, "not handed to the running app: it is not a kitshop link"},
        {prefix + std::string(2049 - prefix.size(), 'a'), 1, "not handed to the running app: it is longer than 2048 bytes"},
        {prefix + std::string(2048 - prefix.size(), 'a'), 0, "handed the link to the running app"},
        {"other://open?main", 1, "the running app did not take the link", {"--set", "linkScheme=other"}},
    };
    const auto stderrFile = dir / "second-stderr.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.substr(0, 40));
        const auto heard = occurrences(app.logFile(), "deep link: kitshop");
        ChildProcess second;
        std::vector<std::string> argv{builtProgram("shopclient").string(), "--headless", "--data-dir", app.dataDir().string()};
        argv.push_back(c.link);
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());  // "--set" takes every word after it
        ASSERT_TRUE(second.start(argv, stderrFile.string()));
        EXPECT_EQ(second.stop(std::chrono::seconds(10)), c.exitCode);
        EXPECT_EQ(occurrences(stderrFile, c.said), 1u);
        app.send("wait 0.2");
        EXPECT_EQ(occurrences(app.logFile(), "deep link: kitshop"), heard + (c.exitCode == 0 ? 1 : 0));
        std::filesystem::remove(stderrFile);
    }
    EXPECT_EQ(occurrences(app.logFile(), "links: ignored"), 0u);
    EXPECT_EQ(occurrences(app.logFile(), "links: refused"), 1u);
    EXPECT_EQ(occurrences(app.logFile(), "links: refused a handed-over link: it is not a kitshop link (17 bytes)"), 1u);
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
