// The app as a process with its data folder on a small file system that fills up while
// it runs: it keeps answering and drawing frames, logs the failed flush once, the file
// keeps what was saved before, and the writes land once space returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/live_shop.h"
#include "tests/support/pref_file.h"
#include "tests/support/small_file_system.h"

using namespace testing_support;

namespace {

int occurrences(const std::filesystem::path& file, const std::string& what) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FullDisk, TheAppKeepsRunningAndWritesAgainWhenSpaceReturns) {
    SmallFileSystem disk(8u << 20);
    if (!disk.available()) GTEST_SKIP() << "no small file system here: " << disk.error();
    const auto dir = std::filesystem::temp_directory_path() / ("full-disk-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    // The data folder is the small file system itself; the app's standard error goes
    // next to it, on the machine's own disk.
    LiveApp app(shop, disk.path());
    const std::filesystem::path stderrLog = disk.path().string() + "-stderr.log";
    const auto prefsFile = disk.path() / "prefs.sqlite";
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForScene("main"));
    ASSERT_TRUE(app.send("press image.showall 0").value("ok", false));
    ASSERT_TRUE(app.send("frames 3").value("ok", false));
    ASSERT_EQ(storedPrefText(prefsFile, "idshowall"), "/popular");

    disk.fill();
    ASSERT_TRUE(app.send("press image.showall 1").value("ok", false));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(app.send("frames 60").value("ok", false)) << "the app stopped answering";
    EXPECT_EQ(app.send("scene").value("scene", ""), "main");
    EXPECT_EQ(storedPrefText(prefsFile, "idshowall"), "/popular") << "what was saved before stays";
    EXPECT_EQ(occurrences(stderrLog, "preferences not saved"), 1);
    EXPECT_EQ(occurrences(stderrLog, "disk is full"), 1) << "one line for the whole full spell, not one per frame";
    EXPECT_LE(occurrences(stderrLog, "log file not written"), 1);
    EXPECT_EQ(occurrences(stderrLog, "LOG ERROR"), 0);

    disk.emptyFiller();
    ASSERT_TRUE(app.send("frames 3").value("ok", false));
    EXPECT_EQ(storedPrefText(prefsFile, "idshowall"), "/last_products");
    EXPECT_EQ(occurrences(stderrLog, "preferences saved again"), 1);
    EXPECT_EQ(app.quit(), 0);
    shop.stop();
    std::filesystem::remove_all(dir);
    if (!HasFailure()) std::filesystem::remove(stderrLog);  // kept when a check failed: it says why
}

}  // namespace
