// Fetching a bundle by the content hash of its manifest: the log lines, the cache found
// again under a new random query, and every failure ending the task with its log.
#include <gtest/gtest.h>

#include "ar/AssetBundleLoader.h"
#include "platform/bundles/bundle.h"
#include "tests/ar/ar_test_support.h"

using namespace ar_test;

namespace {

// Runs the loader's Download() against scripted answers for a bundle and its manifest, then reads
// the log, the placed object and the recorded requests. One test repeats the download on a single
// fixture to reach the cache; the other gives each table row its own fixture and checks how the
// task ends. Answers have to be registered before Download(), and the frames run after it carry
// the task to its end.
constexpr const char* kUrl = "https://web.test/AR/bundles/p.bundle";

struct ByHash : ArFixture, ::testing::Test {
    void SetUp() override { ASSERT_TRUE(f.open("host")); }
    shop::AssetBundleLoader& loader() { return controller<shop::AssetBundleLoader>("AssetBundleLoader"); }
    // Four frames must be enough for the whole task, because the tests check its results right
    // after this returns.
    void download() {
        loader().Download();
        f.frames(4);
    }
    // Matches the path without its query and leaves the manifest out: the first test sends two
    // manifest requests, yet this counts one.
    std::vector<testing_support::RecordedRequest> bundleGets() { return f.transport.requestsTo("/p.bundle"); }
};

}  // namespace

TEST_F(ByHash, ASecondRunTakesTheBundleFromTheCache) {
    f.transport.onPath("/p.bundle.manifest", 200, productBundle().manifest);
    f.transport.onPath("/p.bundle", 200, productBundle().archive);
    LogCapture log;
    download();
    EXPECT_TRUE(log.has(std::string("Loading manifest:") + kUrl + ".manifest")) << log.text();
    EXPECT_TRUE(log.has("No cached version founded for this hash..")) << log.text();
    ASSERT_NE(loader().placed, nullptr) << log.text();
    EXPECT_NE(loader().placed->get<platform::bundles::ModelInstance>(), nullptr) << "the first asset is the model";
    EXPECT_EQ(text("canvas/q/percent"), "100%");
    EXPECT_TRUE(f.node("canvas/q/finish")->activeSelf());

    download();
    // The capture spans both runs, so a count of one also shows that the first run did not log it.
    EXPECT_EQ(log.count("Bundle with this hash is already cached!"), 1u) << log.text();
    EXPECT_EQ(bundleGets().size(), 1u) << "taken from the cache";
    auto manifests = f.transport.requestsTo("/p.bundle.manifest");
    ASSERT_EQ(manifests.size(), 2u);
    EXPECT_NE(manifests[0].url.find(".manifest?r="), std::string::npos) << manifests[0].url;
    EXPECT_NE(manifests[0].url, manifests[1].url) << "a fresh random query each time";
    EXPECT_NE(bundleGets()[0].url.find("p.bundle?r="), std::string::npos) << bundleGets()[0].url;
}

TEST_F(ByHash, EachFailureEndsTheTaskWithItsLogLine) {
    // The hash stands on the sixth line: the version line, four fillers, then Hash. The two-line
    // manifest below ends before that.
    const std::string zeros = "ManifestFileVersion: 1\na\nb\nc\nd\n  Hash: 00000000000000000000000000000000\n";
    struct Case {
        const char* what;
        bool manifestFails;
        long manifestStatus;
        std::string manifest;
        long bundleStatus;
        std::string log;  // "" for none
        bool placed;
    } cases[] = {
        {"network error", true, 0, "", 200, "www error: connection refused", false},
        {"an error page", false, 404, "<html>Not Found</html>", 200,
         std::string("Manifest doesn't contain string 'ManifestFileVersion': ") + kUrl + ".manifest", false},
        {"an all-zero hash", false, 200, zeros, 200, "Invalid hash:00000000000000000000000000000000", false},
        {"fewer than six lines", false, 200, "ManifestFileVersion: 1\nHash: 1\n", 200, "", false},
        {"the bundle request fails", false, 200, productBundle().manifest, 500, "www error: HTTP error 500", false},
        {"an error status with a real manifest is read", false, 500, productBundle().manifest, 200, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArFixture fx;
        ASSERT_TRUE(fx.f.open("host"));
        if (c.manifestFails) {
            fx.f.transport.onPathFail("/p.bundle.manifest", "connection refused");
        } else {
            fx.f.transport.onPath("/p.bundle.manifest", c.manifestStatus, c.manifest);
        }
        // The real archive goes out even with status 500, so that row fails on the status alone. A
        // manifest is treated differently: the last row reads it despite its 500.
        fx.f.transport.onPath("/p.bundle", c.bundleStatus, productBundle().archive);
        LogCapture log;
        auto& l = fx.controller<shop::AssetBundleLoader>("AssetBundleLoader");
        l.Download();
        fx.f.frames(4);
        if (!c.log.empty()) {
            EXPECT_TRUE(log.has("[error] " + c.log)) << log.text();
        }
        EXPECT_EQ(l.placed != nullptr, c.placed);
        // Holds for the successful row too, so a task still waiting after four frames fails the
        // test even when its log line is right.
        EXPECT_FALSE(fx.f.app->scene()->behaviourByClass("AssetBundleLoader")->isRunning("DownloadAndCache"));
    }
}
