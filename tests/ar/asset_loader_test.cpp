// The product page's loader: its progress display, the download task, and the app-wide
// registry that keeps a loaded bundle across scenes until it is unloaded.
#include <gtest/gtest.h>

#include "ar/AssetLoader.h"
#include "ar/bundle_registry.h"
#include "platform/bundles/bundle_loader.h"
#include "tests/ar/ar_test_support.h"
#include "tests/support/picture_files.h"
#include "tests/archive/zip_maker.h"

using namespace ar_test;

namespace {

constexpr const char* kUrl = "https://web.test/AR/bundles/product121.bundle";

// Opens the "host" scene with the bundle's link already stored. No reply is registered here: a
// test calls serve() for an immediate one, or leaves the transfer pending to drive its progress by
// hand.
struct Loader : ArFixture, ::testing::Test {
    void SetUp() override {
        f.prefs.setString("arcoreurl", kUrl);
        ASSERT_TRUE(f.open("host"));
        f.frames(1);
    }
    // Looks the loader up on each call, because reopening "host" makes a new one.
    shop::AssetLoader& loader() { return controller<shop::AssetLoader>("AssetLoader"); }
    // The registry lives in the app's state and not in a scene, so its entries outlast scene
    // changes.
    shop::AssetLoaderRegistry& registry() { return f.app->state().get<shop::AssetLoaderRegistry>(); }
    void serve() { f.transport.onPath("/product121.bundle", 200, productBundle().archive); }
    std::size_t downloads() const { return f.transport.requestsTo("/product121.bundle").size(); }
};

}  // namespace

TEST_F(Loader, ProgressShowsTheWholePercentAndTheFinishTextOnlyAt100) {
    loader().DownloadAssetvr();
    f.frames(1);
    ASSERT_EQ(downloads(), 1u);
    const auto id = f.transport.pending().front();
    // 999 of 1000 bytes is 99.9 percent. The text drops the fraction and shows 99%, while the
    // slider keeps 99.9; rounding the text would announce 100% too early.
    f.transport.setProgress(id, 999, 1000);
    f.frames(1);
    EXPECT_EQ(text("canvas/p/percent"), "99%");
    EXPECT_NEAR(f.node("canvas/p/bar")->get<platform::Slider>()->value, 99.9f, 1e-3);
    EXPECT_TRUE(f.node("canvas/p/loading")->activeSelf());
    EXPECT_FALSE(f.node("canvas/p/finish")->activeSelf());
    f.transport.setProgress(id, 1000, 1000);
    f.frames(1);
    EXPECT_FALSE(f.node("canvas/p/loading")->activeSelf());
    EXPECT_FALSE(f.node("canvas/p/percent")->activeSelf());
    EXPECT_TRUE(f.node("canvas/p/finish")->activeSelf());

    // Without the display turned on, nothing moves.
    ArFixture quiet;
    quiet.f.prefs.setString("arcoreurl", kUrl);
    ASSERT_TRUE(quiet.f.open("host"));
    // DownloadAsset leaves the display off, unlike DownloadAssetvr above, so half the bytes
    // arriving must not change the percent text.
    quiet.controller<shop::AssetLoader>("AssetLoader").DownloadAsset();
    quiet.f.frames(1);
    quiet.f.transport.setProgress(quiet.f.transport.pending().front(), 500, 1000);
    quiet.f.frames(1);
    EXPECT_EQ(quiet.text("canvas/p/percent"), "");
}

TEST_F(Loader, ADownloadOpensTheFirstSceneAfterHalfASecondAndRegisters) {
    serve();
    loader().DownloadAssetvr();
    // The two runs bracket the half-second wait: at 0.4 the old scene is still open, at 0.6 the
    // bundle's scene has replaced it.
    f.run(0.4);
    EXPECT_EQ(f.sceneName(), "host");
    EXPECT_EQ(text("canvas/p/percent"), "100%") << "shown while it waits";
    f.run(0.2);
    EXPECT_EQ(f.sceneName(), "scenes/arview.json");
    // The key is the address with the version appended, so version 1 of this link is stored under
    // the address followed by "1".
    ASSERT_EQ(registry().dictAssetBundleRefs.count(std::string(kUrl) + "1"), 1u);
    const auto& ref = registry().dictAssetBundleRefs.at(std::string(kUrl) + "1");
    EXPECT_EQ(ref.version, 1);
    EXPECT_EQ(ref.url, kUrl);
    EXPECT_TRUE(ref.assetBundle->loaded());
}

TEST_F(Loader, AFailedDownloadOpensNothingAndRegistersNothing) {
    // The reply does arrive, but as a 404, so the run of a full second rules out a scene that
    // merely opens late.
    f.transport.onPath("/product121.bundle", 404, "not here");
    loader().DownloadAssetvr();
    f.run(1);
    EXPECT_EQ(f.sceneName(), "host");
    EXPECT_TRUE(registry().dictAssetBundleRefs.empty());
}

TEST_F(Loader, TheFirstEntryStaysAndUnloadFindsOnlyTheCurrentLinkAtItsVersion) {
    serve();
    loader().DownloadAsset();
    loader().DownloadAsset();  // a second press: two tasks, two bundles
    f.frames(2);
    auto later = loader().bundle;  // both have their bundle now; the second press wrote last
    ASSERT_NE(later, nullptr);
    // Lets both tasks finish their wait. They share one key, so the second finds it taken and
    // leaves the existing entry alone.
    f.run(0.6);
    ASSERT_EQ(registry().dictAssetBundleRefs.size(), 1u);
    auto kept = registry().dictAssetBundleRefs.begin()->second.assetBundle;
    EXPECT_NE(kept, later) << "the first to register stays";

    // Version 2 leads to a key that was never registered, so nothing is removed or unloaded.
    shop::AssetLoader::Unload(*f.app, kUrl, 2, true);
    EXPECT_EQ(registry().dictAssetBundleRefs.size(), 1u) << "another version finds nothing";
    EXPECT_TRUE(kept->loaded());
    // The entry is found through the current link and version 1, so even an unrelated address
    // removes it and unloads its bundle.
    shop::AssetLoader::Unload(*f.app, "https://anything.test/else", 1, true);
    EXPECT_TRUE(registry().dictAssetBundleRefs.empty()) << "the address passed is not looked at";
    EXPECT_FALSE(kept->loaded());
}

TEST_F(Loader, CleaningTheCacheKeepsTheLoadedBundleButDownloadsAgainNextTime) {
    serve();
    loader().DownloadAsset();
    f.run(0.7);
    ASSERT_EQ(f.sceneName(), "scenes/arview.json");
    auto kept = registry().dictAssetBundleRefs.begin()->second.assetBundle;
    // Cleaning spares a cache used within the last second, so this pause is what allows CleanCache
    // to empty it below.
    f.run(1.5);  // the AR scene was on show for more than a second
    ASSERT_TRUE(f.open("host"));
    auto& l = loader();
    // An arbitrary value other than 1, to make the reset by CleanCache visible.
    l.version = 5;
    l.CleanCache();
    EXPECT_EQ(l.version, 1);
    // The loaded bundle and its cached copy are separate: emptying the cache does not unload what
    // the registry holds.
    EXPECT_TRUE(kept->loaded());
    EXPECT_EQ(platform::bundles::bundleLoader(*f.app).cache().entryCount(), 0u);
    l.DownloadAsset();
    f.run(0.7);
    // The first download and this one. With a cached copy still present the count would have
    // stayed at 1.
    EXPECT_EQ(downloads(), 2u);

    // A cache used within the last second is kept.
    ASSERT_TRUE(f.open("host"));
    // The second download began only about 0.7 seconds ago, inside the one-second limit, so its
    // entry survives this call.
    loader().CleanCache();
    EXPECT_EQ(platform::bundles::bundleLoader(*f.app).cache().entryCount(), 1u);
}

// A download that brings nothing to open says so and offers a retry, instead of holding
// its last percentage for good; the customer may also give up a download under way.
TEST_F(Loader, AFailedOrScenelessDownloadShowsTheNoticeAndARetryFetchesAgain) {
    // The bundle tool never packs one, but a host may serve an index with an empty scene list.
    const std::string sceneless = testing_support::makeZipArchive({
        {"bundle.json", R"({"format": 1, "assets": [{"name": "textures/kit.png", "kind": "texture"}], "scenes": []})"},
        {"textures/kit.png", test_pictures::makePng(4, 4)},
    });
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"not found", 404, "not here"},
        {"empty body", 200, ""},
        {"an index without a scene", 200, sceneless},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArFixture fresh;
        fresh.f.prefs.setString("arcoreurl", kUrl);
        ASSERT_TRUE(fresh.f.open("host"));
        fresh.f.transport.onPath("/product121.bundle", c.status, c.body);
        auto& l = fresh.controller<shop::AssetLoader>("AssetLoader");
        l.DownloadAssetvr();
        fresh.f.run(1);
        EXPECT_EQ(fresh.f.sceneName(), "host");
        EXPECT_TRUE(fresh.f.app->state().get<shop::AssetLoaderRegistry>().dictAssetBundleRefs.empty());
        EXPECT_TRUE(fresh.f.node("canvas/p/failed")->activeSelf());
        EXPECT_FALSE(fresh.f.node("canvas/p/loading")->activeSelf());
        EXPECT_FALSE(fresh.f.node("canvas/p/percent")->activeSelf());

        // The shop has the bundle now: the retry fetches it and opens its scene.
        fresh.f.transport.clearRules();
        fresh.f.transport.onPath("/product121.bundle", 200, productBundle().archive);
        l.retry();
        EXPECT_FALSE(fresh.f.node("canvas/p/failed")->activeSelf());
        EXPECT_TRUE(fresh.f.node("canvas/p/loading")->activeSelf());
        fresh.f.run(0.7);
        EXPECT_EQ(fresh.f.sceneName(), "scenes/arview.json");
    }
}

TEST_F(Loader, CancelEndsTheTransferAndGivesTheControlItsIconBack) {
    loader().DownloadAssetvr();
    f.frames(1);
    ASSERT_EQ(f.transport.pending().size(), 1u);
    loader().cancel();
    f.frames(1);
    EXPECT_TRUE(f.transport.pending().empty()) << "the transfer is not ended";
    EXPECT_FALSE(f.node("canvas/p")->activeSelf());
    EXPECT_TRUE(f.node("canvas/icon")->activeSelf());
    f.run(1);
    EXPECT_EQ(f.sceneName(), "host");
}
