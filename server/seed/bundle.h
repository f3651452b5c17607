#pragma once
// The demo shop's AR content bundles, packed by the repo's bundle tool: a scene, the
// model, its texture and a clip; the manifest carries the content hash.
#include <string>

namespace shop::seed {

struct Bundle {
    std::string archive;
    std::string manifest;
    std::string error;  // empty on success
};

// The bundle of one product; `texturePng` is its picture, `path` its web path.
Bundle makeProductBundle(long productId, const std::string& productName, const std::string& texturePng);
// The development screen's two fixed bundles.
Bundle makePlanesBundle(const std::string& texturePng, const std::string& path);
Bundle makeMarkersBundle(const std::string& texturePng);

}  // namespace shop::seed
