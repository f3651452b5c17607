#include "seed/bundle.h"

#include "seed/ar_content.h"
#include "tools/bundle/bundle_builder.h"

namespace shop::seed {

namespace {

Bundle pack(const std::string& scene, const std::string& texturePng, float w, float h, float d) {
    namespace tb = tools::bundle;
    std::vector<tb::SourceFile> files = {
        {"scenes/arview.json", scene},
        {"models/kit.glb", makeBoxModel(w, h, d, texturePng)},
        {"textures/kit.png", texturePng},
        {"audio/place.wav", makeChime()},
    };
    auto built = tb::build(std::move(files), {});
    return {built.archive, built.manifest, built.error};
}

}  // namespace

Bundle makeProductBundle(long productId, const std::string& productName, const std::string& texturePng) {
    const float w = 0.2f + static_cast<float>(productId % 5) * 0.05f;
    return pack(arScene(ArSceneKind::Product, productName, ""), texturePng, w, 0.2f, 0.25f);
}

Bundle makePlanesBundle(const std::string& texturePng, const std::string& path) {
    return pack(arScene(ArSceneKind::Planes, "نمای روی سطح", path), texturePng, 0.3f, 0.25f, 0.3f);
}

Bundle makeMarkersBundle(const std::string& texturePng) {
    return pack(arScene(ArSceneKind::Markers, "نمای روی نشانه", ""), texturePng, 0.15f, 0.15f, 0.15f);
}

}  // namespace shop::seed
