#pragma once
// The demo shop's AR content bundles, packed by the repo's bundle tool: the AR scenes,
// the models and the narration; the manifest carries the content hash.
#include <string>

#include "seed/model_resize.h"

namespace shop::seed {

struct Bundle {
    std::string archive;
    std::string manifest;
    std::string error;  // empty on success
};

// The bundle of one product, its name shown in the AR scene, its kit drawn at `size`.
Bundle makeProductBundle(const std::string& productName, ProductSize size);
// The plane-tracking bundle (the one the app's setting names by default) and the
// development screen's second path, a scene for markers.
Bundle makePlanesBundle();
Bundle makeMarkersBundle(const std::string& texturePng);

}  // namespace shop::seed
