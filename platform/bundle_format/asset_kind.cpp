/*
 * Names the kinds of asset and works out a file's kind from its name and content together. The
 * suffix chooses which check to run, and the leading bytes, or for JSON the parsed document, must
 * then agree with it. A mismatch or an unlisted suffix gives no kind.
 */
#include "platform/bundle_format/asset_kind.h"

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::bundles {

using json = nlohmann::json;

const char* kindName(AssetKind k) {
    switch (k) {
        case AssetKind::Scene: return "scene";
        case AssetKind::Model: return "model";
        case AssetKind::Texture: return "texture";
        case AssetKind::Audio: return "audio";
    }
    return "";
}

// Compares against kindName so the two directions cannot disagree; a new kind must be added to
// this list as well as to the switch.
std::optional<AssetKind> kindFromName(const std::string& name) {
    for (auto k : {AssetKind::Scene, AssetKind::Model, AssetKind::Texture, AssetKind::Audio})
        if (name == kindName(k)) return k;
    return std::nullopt;
}

namespace {

bool endsWith(const std::string& s, std::string_view suffix) {
    // The size test keeps the subtraction from wrapping round when the string is shorter than the
    // suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The caller must ensure four bytes exist from `at`. Going through unsigned char stops bytes of
// 0x80 and above from being sign-extended; 2C 01 00 00 reads as 300.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

}  // namespace

// Suffixes are matched with case, so `a.PNG` has no kind.
std::optional<AssetKind> sniffKind(const std::string& name, const std::string& bytes) {
    if (endsWith(name, ".json")) {
        // Parses without exceptions and allows comments; broken JSON comes back as a discarded
        // value, which is not an object.
        json j = json::parse(bytes, nullptr, false, true);
        if (j.is_object() && j.contains("root")) return AssetKind::Scene;
        return std::nullopt;
    }
    if (endsWith(name, ".glb")) {
        // Header: "glTF", version 2, total length.
        if (bytes.size() >= 12 && startsWith(bytes, "glTF") && le32(bytes, 4) == 2 && le32(bytes, 8) == bytes.size())
            return AssetKind::Model;
        return std::nullopt;
    }
    if (endsWith(name, ".png")) return startsWith(bytes, "\x89PNG\r\n\x1a\n") ? std::optional(AssetKind::Texture) : std::nullopt;
    if (endsWith(name, ".jpg") || endsWith(name, ".jpeg"))
        return startsWith(bytes, "\xff\xd8\xff") ? std::optional(AssetKind::Texture) : std::nullopt;
    // Bytes 4 to 7 hold the RIFF size and are not checked.
    if (endsWith(name, ".wav"))
        return bytes.size() >= 12 && startsWith(bytes, "RIFF") && bytes.compare(8, 4, "WAVE") == 0
                   ? std::optional(AssetKind::Audio)
                   : std::nullopt;
    if (endsWith(name, ".ogg")) return startsWith(bytes, "OggS") ? std::optional(AssetKind::Audio) : std::nullopt;
    return std::nullopt;
}

}  // namespace platform::bundles
