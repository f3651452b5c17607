#pragma once
// The landmark's two one-word marks in the data folder: favourite and downloaded.
#include <functional>
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

// Whether a content bundle is in the bundle cache at a version; the AR bundles install
// it. Unset: nothing counts as cached.
struct BundleCacheQuery {
    std::function<bool(const std::string& address, int version)> isVersionCached;
};

class favorite : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void favorit();
    void delet();

    platform::Node* favoritee = nullptr;
    platform::Node* unfavorite = nullptr;
    platform::Node* favoriteesaqa = nullptr;
    platform::Node* unfavoritesaqa = nullptr;
};

class downloadforsecondtime : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void download();
    void delet();
    void saqakhanehdownloads();

    platform::Node* panel = nullptr;
    platform::Node* saqakhaneh = nullptr;
    platform::Node* saqakhanehdownload = nullptr;
    platform::Node* panelgotodownload = nullptr;
    int version = 1;
    std::string url;
};

}  // namespace shop
