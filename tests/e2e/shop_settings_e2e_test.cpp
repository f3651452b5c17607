// A misconfigured app against a real shop: a key the shop refuses, an address where no shop
// answers, an address without its final "/", a misspelt log level. Each is named in the log
// and on screen (or refused at start), never an empty shop without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/live_shop.h"

using namespace testing_support;

namespace {

// A file that cannot be opened reads as an empty string, so looking for a text in a log that was
// not written fails like any other miss. The level test leans on this: a start that is refused
// need not leave a log behind.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The members are built in the order they stand here: dir comes before shop because the shop's own
// directory is made from it. Process id and test name keep runs side by side apart.
struct ShopSettings : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("shop-settings-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    LiveShop shop{dir / "shop"};

    void SetUp() override {
        // A directory left by an earlier run with the same process id must go before the shop
        // starts in it.
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(shop.start());
    }
    void TearDown() override {
        shop.stop();
        // After a failure the directory stays, with the logs of shop and apps to read. The shop is
        // stopped first, so nothing is still writing when the tree is removed.
        if (!HasFailure()) std::filesystem::remove_all(dir);
    }
};

TEST_F(ShopSettings, EveryMisconfigurationIsNamedInTheLogAndOnScreen) {
    std::string noSlash = shop.baseUrl();
    // Takes off just the final "/", so the third row differs from the good address by that one
    // character.
    noSlash.pop_back();
    struct Case {
        const char* name;
        std::string server, key;
        const char* notice;
        std::string logged;
    } cases[] = {
        {"wrong-key", "", "wrongkey-0000000-0000-000000-000000000000000", "فروشگاه کلید برنامه را نپذیرفت",
         "refused the API key"},
        {"not-a-url", "notaurl", "", "این نشانی، نشانی فروشگاه نیست", "notaurl is not a shop's address"},
        {"no-slash", noSlash, "", "نشانی فروشگاه باید با «/» پایان یابد", "does not end in \"/\""},
        {"web-page", shop.webRoot() + "products/", "", "این نشانی، نشانی فروشگاه نیست", "is not a shop's address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own app and data directory, named after the row, so the log searched
        // below cannot hold a line from the row before.
        LiveApp app{shop, dir / c.name};
        app.server = c.server;
        app.apiKey = c.key;
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForScene("main"));
        // The main scene opens in spite of the bad setting, and the notice may come later, so it
        // is waited for. The text and the log are read after that without more waiting.
        EXPECT_TRUE(app.waitFor("ShopNotice.panel", "shown", true)) << readAll(app.logFile());
        EXPECT_EQ(app.send("get ShopNotice.message")["text"], c.notice);
        EXPECT_NE(readAll(app.logFile()).find(c.logged), std::string::npos) << readAll(app.logFile());
        // The refusal is logged, but the key itself must not be. Rows without a key have nothing
        // to look for.
        if (!c.key.empty()) EXPECT_TRUE(filesContaining(app.dataDir() / "shopclient.log", c.key).empty());
        EXPECT_EQ(app.quit(), 0);
    }

    // The shop as it should be: no notice.
    LiveApp good{shop, dir / "good"};
    ASSERT_TRUE(good.start());
    ASSERT_TRUE(good.waitForScene("main"));
    // This wait must come before the check for no notice: read earlier, "not shown" could just
    // mean that the shop had not answered yet.
    ASSERT_TRUE(good.waitFor("canvas", "shown", true));  // the home feed's lists came
    EXPECT_EQ(good.send("get ShopNotice.panel")["shown"], false);
    EXPECT_EQ(good.quit(), 0);
}

TEST(LogLevel, AMisspeltLevelIsRefusedAtStart) {
    auto dir = std::filesystem::temp_directory_path() / ("log-level-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    struct Case {
        const char* level;
        int exitCode;
        bool infoLogged;
    } cases[] = {{"Debug", 2, false}, {"verbose", 2, false}, {"", 2, false}, {"info", 0, true}, {"error", 0, false}};
    // "Debug" and "verbose" must end with code 2. "error" is taken, with code 0, and still expects
    // no info line, which tells a level that is obeyed from one that is merely accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ChildProcess app;
        auto data = dir / (std::string("data-") + c.level);
        auto err = dir / (std::string("stderr-") + c.level);
        // The file for standard error is opened inside dir, which has to exist before the process
        // starts. Repeating the call for later rows does no harm.
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(app.start({builtProgram("shopclient").string(), "--headless", "--seconds", "0.5", "--scene",
                               "regioen", "--server", "http://127.0.0.1:9/api/", "--data-dir", data.string(),
                               "--log-level", c.level},
                              err.string()));
        EXPECT_EQ(app.stop(std::chrono::seconds(20)), c.exitCode);
        if (c.exitCode != 0) EXPECT_NE(readAll(err).find("--log-level"), std::string::npos) << readAll(err);
        // A level that is taken is the one the log keeps to.
        EXPECT_EQ(readAll(data / "shopclient.log").find("[info] assets from") != std::string::npos, c.infoLogged);
    }
    // There is no fixture here to clean up, so the test does it itself.
    std::filesystem::remove_all(dir);
}

}  // namespace
