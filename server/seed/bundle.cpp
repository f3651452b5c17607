#include "seed/bundle.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <array>

namespace shop::seed {

std::uint32_t crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {
void le16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void le32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    constexpr std::uint16_t kUtf8Names = 1 << 11;
    constexpr std::uint16_t kDosDate = (2024 - 1980) << 9 | 1 << 5 | 1;  // a fixed date keeps the hash stable
    for (const auto& [name, data] : entries) {
        auto offset = static_cast<std::uint32_t>(out.size());
        std::uint32_t crc = crc32(data);
        auto size = static_cast<std::uint32_t>(data.size());
        le32(out, 0x04034b50);
        le16(out, 10); le16(out, kUtf8Names); le16(out, 0); le16(out, 0); le16(out, kDosDate);
        le32(out, crc); le32(out, size); le32(out, size);
        le16(out, static_cast<std::uint16_t>(name.size())); le16(out, 0);
        out += name;
        out += data;
        le32(central, 0x02014b50);
        le16(central, 20); le16(central, 10); le16(central, kUtf8Names); le16(central, 0); le16(central, 0);
        le16(central, kDosDate);
        le32(central, crc); le32(central, size); le32(central, size);
        le16(central, static_cast<std::uint16_t>(name.size())); le16(central, 0); le16(central, 0);
        le16(central, 0); le16(central, 0); le32(central, 0); le32(central, offset);
        central += name;
    }
    auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0); le16(out, 0);
    le16(out, static_cast<std::uint16_t>(entries.size())); le16(out, static_cast<std::uint16_t>(entries.size()));
    le32(out, static_cast<std::uint32_t>(central.size())); le32(out, centralOffset);
    le16(out, 0);
    return out;
}

std::string manifestFor(const std::string& archive, const std::string& firstScene) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), nullptr, 0);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return "ManifestFileVersion: 0\n"
           "CRC: " + std::to_string(crc32(archive)) + "\n"
           "Hashes:\n"
           "  AssetFileHash:\n"
           "    serialVersion: 2\n"
           "    Hash: " + std::string(hex) + "\n"
           "HashAppended: 0\n"
           "Assets:\n"
           "- " + firstScene + "\n";
}

Bundle makeProductBundle(long productId, const std::string& productName, const std::string& texturePng) {
    std::string id = std::to_string(productId);
    std::string scenePath = "scenes/product" + id + ".json";
    std::string texturePath = "textures/product" + id + ".png";
    nlohmann::ordered_json index = {{"format", 1}, {"scenes", {scenePath}}, {"main_asset", scenePath}};
    // A minimal AR scene: a camera-tracked root with the product model as a textured box.
    nlohmann::ordered_json scene = {
        {"name", "product" + id},
        {"root",
         {{"name", "ARRoot"},
          {"children",
           {{{"name", "Model"},
             {"components",
              {{{"type", "model"}, {"shape", "box"}, {"size", {0.3, 0.2, 0.3}}, {"texture", texturePath}},
               {{"type", "label"}, {"text", productName}}}}}}}}}};
    Bundle b;
    b.archive = makeZip({{"bundle.json", index.dump(2)}, {scenePath, scene.dump(2)}, {texturePath, texturePng}});
    b.manifest = manifestFor(b.archive, scenePath);
    return b;
}

}  // namespace shop::seed
