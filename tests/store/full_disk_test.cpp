// The preference store on a small file system that fills up: writes stay in memory, the
// failure is logged once however many frames flush, the file keeps what was saved
// before, and the writes reach it once space returns.
#include <string>

#include <gtest/gtest.h>

#include "platform/store/open_stores.h"
#include "tests/store/log_capture.h"
#include "tests/support/pref_file.h"
#include "tests/support/small_file_system.h"

namespace {

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FullDisk, TheStoreLogsOnceKeepsTheFileAndWritesAgainWhenSpaceReturns) {
    testing_support::SmallFileSystem disk(2u << 20);
    if (!disk.available()) GTEST_SKIP() << "no small file system here: " << disk.error();
    const auto data = disk.path() / "data";
    auto stores = platform::openStores(data);
    ASSERT_TRUE(stores);
    auto& prefs = *stores->prefs;
    prefs.setString("productinformationtxt", "148");
    prefs.flush();

    disk.fill();
    ASSERT_LT(disk.freeBytes(), 4096u);
    store_test::LogCapture log;
    prefs.setString("productinformationtxt", "173");
    prefs.setString("idshowall", "/popular");
    for (int frame = 0; frame < 240; ++frame) prefs.flush();  // four seconds of frames
    EXPECT_EQ(prefs.getString("productinformationtxt"), "173") << "the app goes on with its own values";
    EXPECT_EQ(testing_support::storedPrefText(data / platform::kPrefsFileName, "productinformationtxt"), "148");
    EXPECT_EQ(log.lines(), 1) << log.text();
    EXPECT_EQ(count(log.text(), "preferences not saved"), 1) << log.text();

    disk.emptyFiller();
    prefs.flush();
    EXPECT_EQ(count(log.text(), "preferences saved again"), 1) << log.text();
    EXPECT_EQ(testing_support::storedPrefText(data / platform::kPrefsFileName, "productinformationtxt"), "173");
    EXPECT_EQ(testing_support::storedPrefText(data / platform::kPrefsFileName, "idshowall"), "/popular");
}

}  // namespace
