// The first scene of the demo bundles, opened the way the product page opens it: the help
// overlays, the ways out and the settings toggle; and the in-scene model loader.
#include <gtest/gtest.h>

#include <filesystem>

#include "ar/AssetLoader.h"
#include "ar/downloadAR.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/gfx/spatial.h"
#include "seed/ar_content.h"
#include "tools/bundle/bundle_builder.h"
#include "tests/ar/ar_test_support.h"

using namespace ar_test;
namespace pb = platform::bundles;

namespace {

struct ArScene : ArFixture, ::testing::Test {
    // Downloads `path` from the test web host and opens its first scene.
    void openBundle(const std::string& path, const std::string& archive) {
        // The link and the canned reply are set before DownloadAsset runs. The reply is registered
        // by path, so it also answers a later request for the same bundle.
        f.settings.set("webHost", "https://web.test/");
        f.prefs.setString("arcoreurl", "https://web.test/" + path);
        f.transport.onPath("/" + path, 200, archive);
        ASSERT_TRUE(f.open("host"));
        controller<shop::AssetLoader>("AssetLoader").DownloadAsset();
        // The loader waits half a second after the download before it opens the scene, so 0.7
        // leaves a margin. The assertions here only leave this helper; a calling test carries on
        // after a failure.
        f.run(0.7);
        ASSERT_EQ(f.sceneName(), "scenes/arview.json");
    }
    // The path must exist: `f.node` gives null for a missing node and the result is used
    // unchecked.
    bool active(const std::string& path) { return f.node(path)->activeSelf(); }
};

}  // namespace

// The stored "firsttime" value drives this: "1" shows the overlays and hides the bar buttons, and
// opening the scene writes back "0", so the second opening takes the other branch.
TEST_F(ArScene, TheFirstVisitAfterALoginShowsTheHelpOnce) {
    f.prefs.setString("firsttime", "1");
    openBundle("AR/bundles/product121.bundle", productBundle().archive);
    EXPECT_TRUE(active("canvas/help"));
    EXPECT_TRUE(active("canvas/help1"));
    EXPECT_FALSE(active("canvas/bar/back"));
    EXPECT_FALSE(active("canvas/bar/settings"));
    EXPECT_EQ(f.prefs.getString("firsttime"), "0");

    // "Understood" reopens the scene, now without the help.
    f.app->scene()->behaviourByClass("regienFoundation")->invoke("loadscene");
    f.frames(2);
    // The name is the same before and after the reload, so this line alone does not prove it
    // happened; the hidden help and the returned buttons below do.
    EXPECT_EQ(f.sceneName(), "scenes/arview.json");
    EXPECT_EQ(f.prefs.getInt("arcoreint"), 1);
    EXPECT_FALSE(active("canvas/help"));
    EXPECT_TRUE(active("canvas/bar/back"));
    EXPECT_TRUE(active("canvas/bar/settings"));
}

// "firsttime" is left unset here, and the scene then opens without the help, just as it does after
// a first visit.
TEST_F(ArScene, SettingsToggleAndTheBackKeyReturnsToMain) {
    openBundle("AR/bundles/product121.bundle", productBundle().archive);
    EXPECT_FALSE(active("canvas/help"));
    auto* toggle = f.app->scene()->behaviourByClass("onOrOffSetting");
    toggle->invoke("settingArCoreBtn");
    EXPECT_TRUE(active("canvas/settingspanel"));
    toggle->invoke("settingArCoreBtn");
    EXPECT_FALSE(active("canvas/settingspanel"));

    f.app->pressBack();
    f.frames(2);
    EXPECT_EQ(f.sceneName(), "main");
    EXPECT_EQ(f.prefs.getInt("arcoreint"), 1);
}

// Two loaders fetch the same address in turn. The page's loader stores it as version 1, then the
// opened scene empties the caches and stores its own copy as version 0. The versions tell
// afterwards which of the two entries survived.
TEST_F(ArScene, TheInSceneLoaderEmptiesTheCachesAndPlacesItsOwnModel) {
    // A bundle whose scene fetches that same bundle again and places its main asset.
    namespace tb = tools::bundle;
    // The fields name nodes by path. The progress bar sits inside "canvas/loading", the node
    // listed for destruction, so removing the notice takes the bar with it.
    const std::string scene = R"({"root": {"name": "canvas", "rect": {"anchor": "stretch", "size": [0, 0]},
      "behaviours": [{"class": "downloadAR", "fields": {"url": "AR/bundles/self.bundle", "assetname": "",
        "progressbar": "canvas/loading/bar", "destroyables": "canvas/loading"}}],
      "children": [{"name": "loading", "rect": {"anchor": "center", "size": [600, 100]},
        "children": [{"name": "bar", "rect": {"anchor": "stretch", "size": [0, 0]},
          "slider": {"min": 0, "max": 1, "value": 0, "interactable": false}}]}]}})";
    auto self = tb::build({{"scenes/arview.json", scene}, {"models/kit.glb", shop::seed::makeBoxModel(0.2f, 0.2f, 0.2f, "")}}, {});
    ASSERT_EQ(self.error, "");
    openBundle("AR/bundles/self.bundle", self.archive);
    // Gives the scene's own loader time to download, place the model and remove the notice after
    // the scene has opened.
    f.frames(3);
    auto& loader = pb::bundleLoader(*f.app);
    for (const char* name : {"Cache1", "Cache2", "Cache3"})
        EXPECT_TRUE(std::filesystem::is_directory(f.files / "data" / name)) << name;
    // The three folders checked above and one more.
    EXPECT_EQ(loader.cache().folders().size(), 4u);
    const std::string url = "https://web.test/AR/bundles/self.bundle";
    // Version 1 came from the page's loader before this scene existed. Its absence next to a
    // present version 0 shows that the emptying ran before the second download was stored, not
    // after it.
    EXPECT_FALSE(loader.cache().isCached(pb::CacheKey::ofVersion(url, 1))) << "emptied when the scene started";
    EXPECT_TRUE(loader.cache().isCached(pb::CacheKey::ofVersion(url, 0)));
    auto& model = *dynamic_cast<shop::downloadAR*>(f.app->scene()->behaviourByClass("downloadAR"));
    EXPECT_TRUE(model.downloaded);
    ASSERT_NE(model.mBundleInstance, nullptr);
    // The model is attached to the node that carries the loader, not to the scene's root by some
    // other route.
    EXPECT_EQ(model.mBundleInstance->parent(), f.node("canvas"));
    EXPECT_NE(model.mBundleInstance->get<pb::ModelInstance>(), nullptr);
    EXPECT_EQ(f.node("canvas/loading"), nullptr) << "the loading notice is gone";
}

TEST_F(ArScene, ThePlaneBundlesSecondSceneIsTheIndicatorStyle) {
    auto planes = shop::seed::makePlanesBundle();
    ASSERT_EQ(planes.error, "");
    openBundle("AR/bundles/planes.bundle", planes.archive);
    // The bundle stays loaded after its first scene opens, so its second scene can be found by
    // name. loadNow switches at once: the checks below run without another frame.
    ASSERT_TRUE(f.app->scenes().loadNow("scenes/arindicator.json")) << f.app->scenes().lastError();
    // Behaviours are looked up by class name as text, so renaming a class without its registered
    // name shows up here as a null.
    for (const char* cls : {"PlacementIndicator", "ObjectSpawner", "transformmodel", "size", "material", "ScreenshotTaker"})
        EXPECT_NE(f.app->scene()->behaviourByClass(cls), nullptr) << cls;
    auto* marker = f.node("world/indicator/visual")->get<platform::gfx::Model>();
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker->data, nullptr) << "the indicator's ring comes from the bundle";
    EXPECT_FALSE(f.node("world/model")->activeSelf()) << "hidden until placed";
}
