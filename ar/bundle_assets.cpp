/*
 * Turns what a loaded bundle carries into things the app can use: an audio asset becomes a file on
 * disk, a model asset becomes drawable data on a node. Both paths find the bundle through
 * bundleOfScene and check the asset's kind before using its bytes. A missing bundle, a missing
 * asset or one of the wrong kind logs a warning and ends in an empty file name or an untouched
 * node.
 */
#include "ar/bundle_assets.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <sodium.h>
#include <spdlog/spdlog.h>

#include "platform/bundles/bundle.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/gfx/model_data.h"
#include "platform/gfx/spatial.h"
#include "platform/loop/app_context.h"
#include "platform/scene/binder.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace shop {

namespace fs = std::filesystem;
namespace pb = platform::bundles;

std::shared_ptr<pb::Bundle> bundleOfScene(platform::AppContext& app, const std::string& scenePath) {
    return pb::bundleLoader(app).bundleWithScene(scenePath);
}

namespace {

// A digest of the bytes names the written file: a clip that changes gets a new file, an
// unchanged one is written only once.
std::string contentTag(const std::string& bytes) {
    // 16 digest bytes become 32 hex digits, and the 33rd place in the text buffer below holds the
    // terminator.
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace

std::string clipFile(platform::AppContext& app, const std::string& scenePath, const std::string& clip) {
    constexpr std::string_view kScheme = "bundle:";
    // Searching from position 0 matches the scheme at the very start only: "bundle:intro.wav" goes
    // on as "intro.wav", while "intro.wav" is returned unchanged.
    if (clip.rfind(kScheme, 0) != 0) return clip;
    const std::string name = clip.substr(kScheme.size());
    auto bundle = bundleOfScene(app, scenePath);
    auto audio = bundle ? bundle->loadAsset(name) : nullptr;
    if (!audio || audio->kind != pb::AssetKind::Audio) {
        spdlog::warn("no audio {} in the bundle of scene {}", name, scenePath);
        return {};
    }
    // Only the extension of the asset's name is kept: the rest is the bundle's own text.
    std::string ext = fs::path(name).extension().string();
    if (ext != ".ogg" && ext != ".wav") ext = ".ogg";
    fs::path dir = pb::bundleLoader(app).cache().folders().front() / "files";
    fs::path file = dir / (contentTag(audio->data) + ext);
    std::error_code ec;
    // The name already stands for the content, so a matching size is enough to reuse the file. One
    // that is missing or of another size is written again.
    if (auto have = fs::file_size(file, ec); !ec && have == audio->data.size()) return file.string();
    fs::create_directories(dir, ec);
    // The bytes go to a side file that takes the final name by rename, so a run cut off during the
    // write leaves only the side file behind.
    fs::path part = file;
    part += ".writing";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(audio->data.data(), static_cast<std::streamsize>(audio->data.size()));
        if (!out) {
            spdlog::warn("clip {} could not be written to {}", name, part.string());
            fs::remove(part, ec);
            return {};
        }
    }
    // The stream was closed at the end of the block above, before the file changes its name.
    fs::rename(part, file, ec);
    if (ec) {
        spdlog::warn("clip {} could not be stored: {}", name, ec.message());
        fs::remove(part, ec);
        return {};
    }
    return file.string();
}

void BundleModel::bind(platform::Binder& b) {
    b.field("target", target, platform::Binder::Optional);
    b.value("asset", asset, platform::Binder::Required);
    b.value("shadow", shadow);
}

void BundleModel::awake() {
    namespace gfx = platform::gfx;
    platform::Node& n = target ? *target : node();
    auto bundle = bundleOfScene(app(), scene().name());
    auto data = bundle ? bundle->loadAsset(asset) : nullptr;
    if (!data || data->kind != pb::AssetKind::Model) {
        spdlog::warn("no model {} in the bundle of scene {}", asset, scene().name());
        return;
    }
    // An existing Spatial is kept, so a place the scene gave the node is not reset.
    if (!n.get<gfx::Spatial>()) n.add<gfx::Spatial>();
    auto& model = n.get<gfx::Model>() ? *n.get<gfx::Model>() : n.add<gfx::Model>();
    model.file = asset;
    model.castsShadow = shadow;
    std::string error;
    model.data = gfx::loadModelFromMemory(std::vector<std::uint8_t>(data->data.begin(), data->data.end()), asset, error,
                                         &app().pictures().budget());
    // The Model component stays on the node with null data, so code that reads it has to check
    // data first.
    if (!model.data) spdlog::warn("bundle model {} cannot be drawn: {}", asset, error);
}

}  // namespace shop
