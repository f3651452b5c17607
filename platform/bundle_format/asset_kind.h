#pragma once
// What a content bundle is on the wire, shared by the bundle tool (which writes it) and
// the app's loader (which reads it): the index's name and format, the kinds of asset a
// bundle may carry and how a file's name and first bytes say which one it is. Nothing
// here needs the engine, so the shop server can pack bundles without linking it.
#include <optional>
#include <string>

namespace platform::bundles {

// The index every bundle carries at its root.
inline constexpr const char* kIndexName = "bundle.json";
inline constexpr int kFormatVersion = 1;

enum class AssetKind { Scene, Model, Texture, Audio };
const char* kindName(AssetKind k);
std::optional<AssetKind> kindFromName(const std::string& name);
// The kind a file's name and first bytes say it is, or nothing for a file no bundle
// may carry: scenes are JSON, models binary glTF 2.0, textures PNG or JPEG, audio WAV
// or Ogg.
std::optional<AssetKind> sniffKind(const std::string& name, const std::string& bytes);

}  // namespace platform::bundles
