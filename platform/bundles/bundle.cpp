/*
 * Builds a bundle in memory from the entries of an unpacked archive, and places and removes scene
 * nodes made from its models. fromEntries checks the index, then the assets, then the scenes and
 * the main asset, because the last two are looked up among the assets already taken in.
 * instantiate notes each node it places together with a weak reference to a token in the node's
 * component, and unload asks that token whether the node still exists. After unload, asset and
 * scene lookups return null.
 */
#include "platform/bundles/bundle.h"

#include <nlohmann/json.hpp>

#include "platform/scene/node.h"

namespace platform::bundles {

using json = nlohmann::json;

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
    // The last argument turns exceptions off: broken JSON yields a discarded value, which is not
    // an object and so fails the next check.
    json index = json::parse(indexEntry->data, nullptr, false);
    if (!index.is_object()) {
        error = std::string(kIndexName) + " is not a JSON object";
        return nullptr;
    }
    auto format = index.find("format");
    // The type is tested before get<int>, which would throw on text; a format written as 1.0 is
    // refused too, as it is not an integer.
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
        // An empty result from sniffKind also differs from `kind`, so a file of no recognised kind
        // is refused here as well.
        if (sniffKind(name, e->data) != kind) {
            error = "asset \"" + name + "\" is not the " + kindName(*kind) + " it claims to be";
            return nullptr;
        }
        b->names_.push_back(name);
        // The data is moved, not copied, out of the entry, so sniffKind has to look at it first.
        b->assets_.push_back(std::make_shared<const Asset>(Asset{name, *kind, std::move(e->data)}));
    }
    auto scenes = index.find("scenes");
    if (scenes == index.end() || !scenes->is_array()) {
        error = "the index lists no scenes";
        return nullptr;
    }
    for (const auto& s : *scenes) {
        // loadAsset already works on the half-built bundle because loaded_ starts out true.
        auto asset = s.is_string() ? b->loadAsset(s.get<std::string>()) : nullptr;
        if (!asset || asset->kind != AssetKind::Scene) {
            error = "a scene the index lists is not among its scene assets";
            return nullptr;
        }
        b->scenes_.push_back(s.get<std::string>());
    }
    // The main asset is optional: a missing, empty or non-text value leaves main_ empty, and a
    // name that is given must exist.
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

// The pointer leads into an asset that assets_ keeps alive, so it must not be used after unload.
const std::string* Bundle::sceneText(const std::string& path) const {
    auto a = loadAsset(path);
    return a && a->kind == AssetKind::Scene ? &a->data : nullptr;
}

Node* Bundle::instantiate(const std::string& assetName, Node& parent) {
    auto model = loadAsset(assetName);
    if (!model || model->kind != AssetKind::Model) return nullptr;
    // The node is named after the last part of the path: "props/chair.glb" gives "chair.glb".
    auto slash = assetName.find_last_of('/');
    auto node = std::make_unique<Node>(slash == std::string::npos ? assetName : assetName.substr(slash + 1));
    auto& inst = node->add<ModelInstance>();
    inst.model = model;
    Node& placed = parent.addChild(std::move(node));
    // Nodes destroyed elsewhere are forgotten here, so made_ does not grow with each object that
    // has come and gone.
    std::erase_if(made_, [](const Made& m) { return m.alive.expired(); });
    // The node pointer is a plain one and may be followed only while the token has not expired.
    made_.push_back({&placed, inst.alive});
    return &placed;
}

// Without `allObjects` the nodes stay and are forgotten, so a later call with it cannot remove
// them any more.
void Bundle::unload(bool allObjects) {
    if (allObjects) {
        for (auto& m : made_) {
            // Tested right before the pointer is used, since destroying an earlier node may have
            // taken this one with it.
            if (m.alive.expired()) continue;
            if (Node* p = m.node->parent()) p->destroyChild(*m.node);
        }
    }
    made_.clear();
    assets_.clear();  // objects kept alive hold their own share of the model
    loaded_ = false;
}

// Counts what the bundle itself holds: zero after unload, even if nodes still share a model.
std::size_t Bundle::bytesHeld() const {
    std::size_t n = 0;
    for (const auto& a : assets_) n += a->data.size() + a->name.size();
    return n;
}

}  // namespace platform::bundles
