// The shop's plane bundle (the one the app names by default) opened the way the
// development screen opens it: the screen lets the bundle go a frame after the switch,
// yet the scene keeps the kit it names and its spots still play the bundle's narration.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ar/placement/hit.h"
#include "ar/placement/placement.h"
#include "platform/gfx/model_data.h"
#include "platform/input/touches.h"
#include "platform/media/audio_player.h"
#include "platform/scene/ui.h"
#include "seed/ar_content.h"
#include "seed/bundle.h"
#include "tools/bundle/bundle_builder.h"
#include "tests/view3d/view_fixture.h"

using namespace platform;

namespace {

struct LoadedClips : AudioBackend {
    std::vector<std::string>* loaded;
    explicit LoadedClips(std::vector<std::string>* l) : loaded(l) {}
    bool load(const std::string& path) override {
        loaded->push_back(path);
        return true;
    }
    void play() override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void setMuted(bool) override {}
    bool finished() const override { return false; }
};

struct PlaneBundle : view3d_test::ViewFixture {
    std::vector<std::string> loaded;
    PlaneBundle() : PlaneBundle(shop::seed::makePlanesBundle().archive) {}
    explicit PlaneBundle(const std::string& archive) {
        settings.set("webHost", "https://web.test/");
        app->state().get<AudioOutput>().makeVoice = [this] { return std::make_unique<LoadedClips>(&loaded); };
        transport.onPath("/AR/bundles/planes.bundle", 200, archive);
    }
    // From the development screen's plane button into the bundle's first scene.
    bool openFromTheDevelopmentScreen() {
        if (!open("asset")) return false;
        app->scene()->behaviourByClass("downloadasset")->invoke("loadarcore");
        for (int i = 0; i < 60 && sceneName() != "scenes/arview.json"; ++i) frames(1);
        frames(3);  // the screen's task has let the bundle go by now
        return sceneName() == "scenes/arview.json";
    }
    gfx::Model* modelOf(const std::string& path) { return node(path) ? node(path)->get<gfx::Model>() : nullptr; }
};

std::string firstBytes(const std::string& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    return s.substr(0, static_cast<std::size_t>(in.gcount()));
}

}  // namespace

TEST(BundleScene, TheSceneKeepsTheKitAndTheSpotsTheBundleNames) {
    PlaneBundle f;
    ASSERT_TRUE(f.openFromTheDevelopmentScreen());
    auto* kit = f.modelOf("world/model");
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(kit->data, nullptr) << "the kit was read from the bundle";
    auto materials = kit->materialNames();
    for (const char* m : {"gonbad", "gonbadkenar", "divar", "divarkenar", "kaf", "kafkenar", "vasat", "vasatkenar",
                          "sotoun", "sotounkenar"})
        EXPECT_NE(std::find(materials.begin(), materials.end(), m), materials.end()) << m;
    auto images = kit->imageNames();
    for (const char* t : {"chobte", "chobtekenar", "gonbadte", "divarte", "kafte", "vasatte", "sotounte"})
        EXPECT_NE(std::find(images.begin(), images.end(), t), images.end()) << t;
    EXPECT_TRUE(kit->castsShadow);
    for (const char* spot : {"world/model/Sphere", "world/model/Sphereoff", "world/model/web"}) {
        auto* m = f.modelOf(spot);
        ASSERT_NE(m, nullptr) << spot;
        EXPECT_NE(m->data, nullptr) << spot;
        EXPECT_FALSE(m->castsShadow) << spot << " floats, it casts no shadow";
    }
}

// A plane bundle whose models are ones that broke the model reader (an index accessor
// whose offset wraps; a BIN chunk 8 bytes longer than the file, cut to the length its
// header states, as a bundle takes only such models): the scene opens, each model is
// refused and drawn as nothing, nothing is read outside a buffer, and the frames go on.
TEST(BundleScene, ModelsThatBrokeTheReaderAreRefusedAndTheSceneRuns) {
    auto fault = [](const char* name) {
        std::ifstream in(std::string(VIEW3D_FIXTURES) + "/glb-faults/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    shop::seed::ArSceneFiles names;
    tools::bundle::BuildOptions options;
    options.scenes = {"scenes/arview.json"};
    options.mainAsset = names.kit;
    const auto bundle = tools::bundle::build({{"scenes/arview.json", shop::seed::arPlaceScene("kit", names)},
                                              {names.kit, fault("index_offset_wraps_view_at_1.glb")},
                                              {names.spotSound, fault("bin_chunk_length_counts_its_header_trimmed.glb")}},
                                             options);
    ASSERT_EQ(bundle.error, "");
    PlaneBundle f(bundle.archive);
    ASSERT_TRUE(f.openFromTheDevelopmentScreen());
    for (const char* path : {"world/model", "world/model/Sphere"}) {
        auto* m = f.modelOf(path);
        ASSERT_NE(m, nullptr) << path;
        EXPECT_EQ(m->data, nullptr) << path << " was taken";
    }
    f.node("world/model")->setActive(true);
    f.frames(5);
    EXPECT_EQ(f.sceneName(), "scenes/arview.json");
}

TEST(BundleScene, TheSoundSpotPlaysTheBundlesNarration) {
    PlaneBundle f;
    ASSERT_TRUE(f.openFromTheDevelopmentScreen());
    // The kit stands where its sound spot (0.11, 0.385, 0 above its base) is straight
    // ahead of the phone, at the centre of the frame.
    f.tracking()->setPose({0, 1.6f, 0}, 0, 0);
    Node* kit = f.node("world/model");
    kit->setActive(true);
    kit->get<gfx::Spatial>()->position = {-0.11f, 1.6f - 0.385f, -1.0f};
    f.frames(1);
    ASSERT_EQ(input::touchCommand(*f.app, "down 0 270 480")["ok"], true);
    f.frames(1);
    ASSERT_EQ(input::touchCommand(*f.app, "up 0 270 480")["ok"], true);
    f.frames(2);
    EXPECT_EQ(f.app->scene()->find<shop::hit>()->btn, "Sphere");
    ASSERT_EQ(f.loaded.size(), 1u);
    EXPECT_EQ(firstBytes(f.loaded[0], 4), "OggS") << f.loaded[0] << " holds the bundle's clip";
    EXPECT_FALSE(f.node("world/model/Sphere")->activeSelf());
    EXPECT_TRUE(f.node("world/model/Sphereoff")->activeSelf());
}

// A product's bundle: its kit stands at the size the product's page gives (40 x 30 x 15 cm
// here), and the size label says so beside the percentage.
TEST(BundleScene, AProductsKitShowsItsOwnSizeInTheLabel) {
    PlaneBundle f(shop::seed::makeProductBundle("کیت", {40, 30, 15}).archive);
    ASSERT_TRUE(f.openFromTheDevelopmentScreen());
    f.tracking()->setPose({0, 1.4f, 0.6f}, 0, -40);
    f.frames(40);
    ASSERT_EQ(input::touchCommand(*f.app, "down 0 270 600")["ok"], true);
    f.frames(1);
    ASSERT_EQ(input::touchCommand(*f.app, "down 1 370 600")["ok"], true);
    f.frames(1);
    EXPECT_EQ(f.node("canvas/percentage/text")->get<Text>()->text, "100%");
    EXPECT_EQ(f.node("canvas/percentage/size")->get<Text>()->text, "۴۰×۳۰×۱۵ سانتی‌متر");
}

// The settings panel offers the other placement style: the tap scene opens the indicator
// scene of the same bundle and back.
TEST(BundleScene, TheSettingsPanelSwitchesThePlacementStyle) {
    PlaneBundle f(shop::seed::makeProductBundle("کیت", {40, 30, 15}).archive);
    ASSERT_TRUE(f.openFromTheDevelopmentScreen());
    struct Step {
        const char* label;
        const char* opens;
    } steps[] = {{"جای‌گذاری با نشانه", "scenes/arindicator.json"}, {"جای‌گذاری با ضربه", "scenes/arview.json"}};
    for (auto step : steps) {
        f.node("canvas/bar/settings")->get<Button>()->tap();
        f.frames(1);
        ASSERT_TRUE(f.node("canvas/settingspanel")->activeSelf());
        EXPECT_EQ(f.node("canvas/settingspanel/style/label")->get<Text>()->text, step.label);
        auto* style = f.node("canvas/settingspanel/style")->get<Button>();
        ASSERT_NE(style, nullptr);
        style->tap();
        f.frames(2);
        EXPECT_EQ(f.sceneName(), step.opens);
    }
    EXPECT_NE(f.app->scene()->find<shop::ARTapPlacer>(), nullptr);
}
