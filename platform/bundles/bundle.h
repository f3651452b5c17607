#pragma once
// A content bundle as the client holds it once loaded: the scenes it carries (in the
// order its index lists them), its main asset and its other assets, all in memory.
// Objects made from it are tracked, so unloading with its objects removes them again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/zip_reader.h"
#include "platform/bundle_format/asset_kind.h"
#include "platform/scene/component.h"

namespace platform {
class Node;
}

namespace platform::bundles {

struct Asset {
    std::string name;
    AssetKind kind;
    std::string data;
};

class Bundle;

// An object made from a bundle's model; the 3D view draws it.
struct ModelInstance : Component {
    std::shared_ptr<const Asset> model;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};  // a quaternion: none
    std::shared_ptr<int> alive = std::make_shared<int>(1);
};

class Bundle : public std::enable_shared_from_this<Bundle> {
public:
    // Checks the index against the entries: a known format, every listed scene and asset
    // present and of the kind it claims. On failure returns null with `error` set.
    static std::shared_ptr<Bundle> fromEntries(std::vector<archive::Entry> entries, const std::string& origin,
                                               std::string& error);

    const std::string& origin() const { return origin_; }  // the address it came from
    const std::vector<std::string>& scenePaths() const { return scenes_; }
    const std::vector<std::string>& assetNames() const { return names_; }
    const std::string& mainAsset() const { return main_; }

    // Null when the bundle is unloaded or has no such asset.
    std::shared_ptr<const Asset> loadAsset(const std::string& name) const;
    // A scene file's text, while loaded.
    const std::string* sceneText(const std::string& path) const;

    // Makes a node holding the named model under `parent`; null when that asset is not a
    // model (nothing is made then).
    Node* instantiate(const std::string& assetName, Node& parent);

    // Frees the bundle's data; with `allObjects` the objects made from it go too.
    void unload(bool allObjects);
    bool loaded() const { return loaded_; }
    std::size_t bytesHeld() const;

private:
    std::string origin_;
    std::vector<std::string> scenes_, names_;
    std::string main_;
    std::vector<std::shared_ptr<const Asset>> assets_;
    struct Made {
        Node* node;
        std::weak_ptr<int> alive;
    };
    std::vector<Made> made_;
    bool loaded_ = true;
};

}  // namespace platform::bundles
