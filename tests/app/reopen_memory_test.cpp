// The app's size over many reopenings of "main" (every AR visit and every link into the
// app reopens it): after the first few it stays where it is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/live_shop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(ReopeningMain, FortyReopeningsKeepTheAppWithinFivePercentOfItsSizeAfterTheSecond) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
#endif
    const fs::path dir = fs::temp_directory_path() / ("reopen-memory-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    testing_support::LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    testing_support::LiveApp app(shop, dir / "data");
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForScene("main", 30s));
    long second = 0, last = 0;
    for (int k = 1; k <= 40; ++k) {
        ASSERT_TRUE(app.send("link kitshop://open?main").value("accepted", false));
        ASSERT_TRUE(app.waitForScene("main"));
        // The feed's pictures arrive and are decoded within this on loopback.
        app.send("wait 0.4");
        if (k == 2) second = residentKb(app.pid());
        if (k == 40) last = residentKb(app.pid());
    }
    ASSERT_GT(second, 0);
    EXPECT_LE(last, second + second / 20) << "after the 2nd reopening " << second << " KB, after the 40th " << last << " KB";
    EXPECT_EQ(app.quit(), 0);
    shop.stop();
    fs::remove_all(dir);
}

}  // namespace
