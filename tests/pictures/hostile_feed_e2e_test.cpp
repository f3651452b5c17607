// The home feed served twenty-six small files that claim up to 24 million pixels each:
// the app shows what it can at the cards' size, refuses the rest, and stays within
// generous bounds that only a gross fault would break (a full-size decode of these
// files takes gigabytes; decoding in the frame freezes it for seconds). The figures
// themselves are measured by bench_pictures.
#include <gtest/gtest.h>

#include "tests/support/hostile_feed.h"

using namespace testing_support;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kGrossGrowth = 1200u << 20;  // the sanitizer's shadow and quarantine come on top
constexpr double kLoadSeconds = 270;               // an unoptimised decoder on a busy machine
#else
constexpr std::size_t kGrossGrowth = 600u << 20;
constexpr double kLoadSeconds = 120;
#endif

TEST(HostileFeed, PicturesCostTheirShownSizeAndNeverFreezeTheLoop) {
    HostileFeed feed;
    ASSERT_TRUE(feed.ready());
    const HostileFeedRun run = feed.run(kLoadSeconds);
    ASSERT_TRUE(run.loaded) << run.picturesServed << " pictures served in " << run.seconds << " s";
    EXPECT_EQ(run.picturesServed, 26);
    // 22 of the 26 are within the limits (4 are past a limit or cut short).
    EXPECT_EQ(run.picturesShown, 22);
    // Cards are 360 wide, the poster tiles 1360 x 520: a file of 4896 to 8192 pixels a
    // side is kept at little more than that.
    EXPECT_LE(run.largestSide, 1600) << "pictures are kept at their shown size";
    EXPECT_LT(run.peakRssBytes - std::min(run.peakRssBytes, run.rssBeforeBytes), kGrossGrowth)
        << "peak " << (run.peakRssBytes >> 20) << " MB, before " << (run.rssBeforeBytes >> 20) << " MB";
    EXPECT_LT(run.longestFrameSeconds, 1.0) << "a frame took " << run.longestFrameSeconds << " s";
    RecordProperty("peak_rss_mb", static_cast<int>(run.peakRssBytes >> 20));
    RecordProperty("longest_frame_ms", static_cast<int>(run.longestFrameSeconds * 1000));
}

}  // namespace
