#pragma once
// AR content bundles as the seed makes them: an uncompressed zip archive
// holding "bundle.json" (its scene list), one scene file and the model's
// texture, and next to it the ".manifest" text that carries the content hash.
#include <string>
#include <utility>
#include <vector>

namespace shop::seed {

// Stored (method 0) zip of the given (name, bytes) entries.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries);

std::uint32_t crc32(std::string_view bytes);

struct Bundle {
    std::string archive;
    std::string manifest;
};

// `productName` labels the scene; `texturePng` is the model's picture.
Bundle makeProductBundle(long productId, const std::string& productName, const std::string& texturePng);

// The manifest for `archive`: line 6 (index 5) is "    Hash: " + 32 hex digits.
std::string manifestFor(const std::string& archive, const std::string& firstScene);

}  // namespace shop::seed
