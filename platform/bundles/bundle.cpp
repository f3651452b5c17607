/*
 * Checks an unpacked archive against its index and keeps what passes as a bundle in memory. Assets
 * are taken in before scenes and the main asset, because those are looked up among them. Asset
 * bytes move out of the entries into shared constant objects, so a model stays valid for its nodes
 * after the bundle lets go. Nodes made from models are remembered with a weak token that tells at
 * unload whether they still exist.
 */
#include "platform/bundles/bundle.h"

#include <nlohmann/json.hpp>

#include "platform/scene/node.h"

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

std::optional<AssetKind> kindFromName(const std::string& name) {
    // Searching through kindName keeps both directions in step; a new kind has to be added to this
    // list as well as to the switch.
    for (auto k : {AssetKind::Scene, AssetKind::Model, AssetKind::Texture, AssetKind::Audio})
        if (name == kindName(k)) return k;
    return std::nullopt;
}

namespace {

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::uint32_t le32(const std::string& s, std::size_t at) {
    // Each byte passes through unsigned char, since a signed char of 0x80 or more would spread its
    // sign over the higher bits. Bytes 02 00 00 00 read as 2. The caller makes sure that four
    // bytes are there.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

}  // namespace

std::optional<AssetKind> sniffKind(const std::string& name, const std::string& bytes) {
    if (endsWith(name, ".json")) {
        // Parsing without exceptions gives a discarded value for bad text, which fails the object
        // test; comments in the text are accepted.
        json j = json::parse(bytes, nullptr, false, true);
        if (j.is_object() && j.contains("root")) return AssetKind::Scene;
        return std::nullopt;
    }
    // Twelve bytes must be there before le32 reads at 4 and 8. The stated length has to match the
    // real one, so a cut-off file is refused.
    if (endsWith(name, ".glb")) {
        // Header: "glTF", version 2, total length.
        if (bytes.size() >= 12 && startsWith(bytes, "glTF") && le32(bytes, 4) == 2 && le32(bytes, 8) == bytes.size())
            return AssetKind::Model;
        return std::nullopt;
    }
    if (endsWith(name, ".png")) return startsWith(bytes, "\x89PNG\r\n\x1a\n") ? std::optional(AssetKind::Texture) : std::nullopt;
    if (endsWith(name, ".jpg") || endsWith(name, ".jpeg"))
        return startsWith(bytes, "\xff\xd8\xff") ? std::optional(AssetKind::Texture) : std::nullopt;
    if (endsWith(name, ".wav"))
        return bytes.size() >= 12 && startsWith(bytes, "RIFF") && bytes.compare(8, 4, "WAVE") == 0
                   ? std::optional(AssetKind::Audio)
                   : std::nullopt;
    if (endsWith(name, ".ogg")) return startsWith(bytes, "OggS") ? std::optional(AssetKind::Audio) : std::nullopt;
    return std::nullopt;
}

std::shared_ptr<Bundle> Bundle::fromEntries(std::vector<archive::Entry> entries, const std::string& origin,
                                            std::string& error) {
    auto b = std::make_shared<Bundle>();
    b->origin_ = origin;
    const archive::Entry* indexEntry = nullptr;
    for (const auto& e : entries)
        if (e.name == kIndexName) indexEntry = &e;
    if (!indexEntry) {
        error = std::string("no ") + kIndexName;
        return nullptr;
    }
    json index = json::parse(indexEntry->data, nullptr, false);
    if (!index.is_object()) {
        error = std::string(kIndexName) + " is not a JSON object";
        return nullptr;
    }
    auto format = index.find("format");
    if (format == index.end() || !format->is_number_integer() || format->get<int>() != kFormatVersion) {
        error = "unknown bundle format";
        return nullptr;
    }
    auto byName = [&](const std::string& n) -> archive::Entry* {
        for (auto& e : entries)
            if (e.name == n) return &e;
        return nullptr;
    };
    auto assets = index.find("assets");
    if (assets == index.end() || !assets->is_array()) {
        error = "the index lists no assets";
        return nullptr;
    }
    for (const auto& a : *assets) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("kind") || !a["kind"].is_string()) {
            error = "an asset without name or kind";
            return nullptr;
        }
        std::string name = a["name"].get<std::string>();
        auto kind = kindFromName(a["kind"].get<std::string>());
        archive::Entry* e = byName(name);
        if (!kind || !e || e->directory()) {
            error = "asset \"" + name + "\" is missing or of an unknown kind";
            return nullptr;
        }
        // An unrecognised file yields nothing, which also differs from the claimed kind. A PNG
        // listed as "audio" sniffs as a texture and is refused.
        if (sniffKind(name, e->data) != kind) {
            error = "asset \"" + name + "\" is not the " + kindName(*kind) + " it claims to be";
            return nullptr;
        }
        b->names_.push_back(name);
        b->assets_.push_back(std::make_shared<const Asset>(Asset{name, *kind, std::move(e->data)}));
    }
    auto scenes = index.find("scenes");
    if (scenes == index.end() || !scenes->is_array()) {
        error = "the index lists no scenes";
        return nullptr;
    }
    for (const auto& s : *scenes) {
        auto asset = s.is_string() ? b->loadAsset(s.get<std::string>()) : nullptr;
        if (!asset || asset->kind != AssetKind::Scene) {
            error = "a scene the index lists is not among its scene assets";
            return nullptr;
        }
        b->scenes_.push_back(s.get<std::string>());
    }
    // The main asset is optional: when it is absent, not a string or empty, main_ stays empty. A
    // name that matches no asset fails the load.
    if (auto m = index.find("main_asset"); m != index.end() && m->is_string() && !m->get<std::string>().empty()) {
        if (!b->loadAsset(m->get<std::string>())) {
            error = "the main asset is not among the assets";
            return nullptr;
        }
        b->main_ = m->get<std::string>();
    }
    return b;
}

std::shared_ptr<const Asset> Bundle::loadAsset(const std::string& name) const {
    if (!loaded_) return nullptr;
    for (const auto& a : assets_)
        if (a->name == name) return a;
    return nullptr;
}

const std::string* Bundle::sceneText(const std::string& path) const {
    auto a = loadAsset(path);
    // The pointer reaches into an asset that assets_ still owns, so it must not be kept past
    // unload.
    return a && a->kind == AssetKind::Scene ? &a->data : nullptr;
}

Node* Bundle::instantiate(const std::string& assetName, Node& parent) {
    auto model = loadAsset(assetName);
    if (!model || model->kind != AssetKind::Model) return nullptr;
    auto slash = assetName.find_last_of('/');
    // The node takes the last part of the path: "models/chair.glb" becomes "chair.glb".
    auto node = std::make_unique<Node>(slash == std::string::npos ? assetName : assetName.substr(slash + 1));
    auto& inst = node->add<ModelInstance>();
    inst.model = model;
    Node& placed = parent.addChild(std::move(node));
    std::erase_if(made_, [](const Made& m) { return m.alive.expired(); });
    // The token belongs to the component, so it expires when the component is destroyed and warns
    // that the node pointer may dangle.
    made_.push_back({&placed, inst.alive});
    return &placed;
}

void Bundle::unload(bool allObjects) {
    if (allObjects) {
        for (auto& m : made_) {
            // This must come before m.node is touched: destroying an earlier object may have taken
            // this one with it if it was placed beneath.
            if (m.alive.expired()) continue;
            if (Node* p = m.node->parent()) p->destroyChild(*m.node);
        }
    }
    // Without allObjects the nodes stay in the scene and are forgotten here, so a second unload
    // cannot remove them.
    made_.clear();
    assets_.clear();  // objects kept alive hold their own share of the model
    loaded_ = false;
}

std::size_t Bundle::bytesHeld() const {
    std::size_t n = 0;
    for (const auto& a : assets_) n += a->data.size() + a->name.size();
    return n;
}

}  // namespace platform::bundles
