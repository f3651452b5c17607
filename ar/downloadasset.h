#pragma once
// The development screen "asset": lists the shop's AR products and opens the two fixed
// bundles (the plane-tracking one and the second tracking path's), whose addresses are
// the settings "urlarcore" and "urlvuforia".
#include <memory>
#include <string>

#include "platform/bundles/bundle.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/pictures/picture.h"

namespace platform {
class AppContext;
}

namespace shop {

class downloadasset : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    void startproduct();
    void loadarcore();
    void loadvuforia();
    void backtovu();
    void backtoar();
    void CleanCache();
    // Its own registry, keyed like the product page's.
    static void Unload(platform::AppContext& app, const std::string& url, int version, bool allObjects);

    int versionar = 1, versionvu = 1;
    std::string urlvuforia() const;
    std::string urlarcore() const;
    std::shared_ptr<platform::bundles::Bundle> bundle;
    platform::PicturePtr webTexture;

    platform::Node* ruru = nullptr;
    platform::Node* shopcontianer = nullptr;
    std::string shopitemprefab;

private:
    platform::Task listProducts();
    platform::Task openBundle(std::string url, bool arcore);
};

}  // namespace shop
