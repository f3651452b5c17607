#pragma once
// A content bundle's scene names its own files: `BundleModel` gives its object the 3D
// model a bundle carries, and "bundle:NAME" clips are played from the bundle's audio.
// The bundle is the latest loaded one that carries the scene on show.
#include <memory>
#include <string>

#include "platform/scene/behaviour.h"

namespace platform {
class AppContext;
namespace bundles {
class Bundle;
}
}  // namespace platform

namespace shop {

// The latest loaded bundle carrying `scenePath`, or null.
std::shared_ptr<platform::bundles::Bundle> bundleOfScene(platform::AppContext& app, const std::string& scenePath);

// A clip name as the audio player takes it: "bundle:NAME" becomes a file holding that
// audio asset of the scene's bundle (written once under the bundle cache); any other name
// is returned as it is. Empty when the bundle or the asset is missing.
std::string clipFile(platform::AppContext& app, const std::string& scenePath, const std::string& clip);

// Gives `target` (its own object when not named) the model. It sits on an object that is
// shown when the scene opens, so it acts while the bundle is surely there, even for a
// model that stays hidden until it is placed.
class BundleModel : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void awake() override;

    platform::Node* target = nullptr;
    std::string asset;   // the model's name inside the bundle
    bool shadow = true;  // whether it casts the soft floor shadow
};

}  // namespace shop
