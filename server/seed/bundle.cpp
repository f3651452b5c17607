#include "seed/bundle.h"

#include "seed/ar_content.h"
#include "seed/embedded_media.h"
#include "seed/picture.h"
#include "tools/bundle/bundle_builder.h"

namespace shop::seed {

namespace tb = tools::bundle;

namespace {

Bundle built(std::vector<tb::SourceFile> files, tb::BuildOptions options = {}) {
    auto b = tb::build(std::move(files), options);
    return {b.archive, b.manifest, b.error};
}

// The markers bundle keeps its plain scene over a box model.
Bundle packPlain(const std::string& scene, const std::string& texturePng, float w, float h, float d) {
    return built({
        {"scenes/arview.json", scene},
        {"models/kit.glb", makeBoxModel(w, h, d, texturePng)},
        {"textures/kit.png", texturePng},
        {"audio/place.wav", makeChime()},
    });
}

std::string spotModel(Rgb colour) {
    Canvas c(16, 16);
    c.verticalGradient(colour, Rgb{static_cast<std::uint8_t>(colour.r * 3 / 4), static_cast<std::uint8_t>(colour.g * 3 / 4),
                                   static_cast<std::uint8_t>(colour.b * 3 / 4)});
    return makeBoxModel(0.05f, 0.05f, 0.05f, encodePng(c));
}

// The AR bundle: first the tap-to-place scene (the one the app opens), then the
// indicator style, the landmark kit and the narration. Without a narration clip from
// the build the spots play a chime. `kit` is the model the scenes place.
Bundle packAr(const std::string& title, std::string kit) {
    ArSceneFiles names;
    std::string clip(embedded::narration());
    if (clip.empty()) {
        clip = makeChime(0.8, 660);
        names.clip = "audio/narration.wav";
    }
    std::vector<tb::SourceFile> files = {
        {kPlaceScenePath, arPlaceScene(title, names)},
        {kIndicatorScenePath, arIndicatorScene(title, names)},
        {names.kit, std::move(kit)},
        {names.marker, std::string(embedded::markerModel())},
        {names.spotSound, spotModel({251, 102, 0})},
        {names.spotPlaying, spotModel({60, 200, 90})},
        {names.spotWeb, spotModel({40, 120, 230})},
        {names.clip, clip},
    };
    tb::BuildOptions options;
    options.scenes = {kPlaceScenePath, kIndicatorScenePath};
    options.mainAsset = names.kit;
    return built(std::move(files), options);
}

}  // namespace

Bundle makeProductBundle(const std::string& productName, ProductSize size) {
    std::string kit = resizeModel(embedded::kitModel(), float(size.width) / 100, float(size.height) / 100,
                                  float(size.depth) / 100);
    if (kit.empty()) kit = std::string(embedded::kitModel());  // a build without the kit, or a size of none
    return packAr(productName, std::move(kit));
}

Bundle makePlanesBundle() { return packAr("نمای روی سطح", std::string(embedded::kitModel())); }

Bundle makeMarkersBundle(const std::string& texturePng) {
    return packPlain(arMarkersScene("نمای روی نشانه"), texturePng, 0.15f, 0.15f, 0.15f);
}

}  // namespace shop::seed
