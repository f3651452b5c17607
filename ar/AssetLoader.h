#pragma once
// Stand-in until this controller is built: sibling calls are logged and do nothing.
#include <string>

#include "core/api/ar.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class AssetLoader : public platform::Behaviour, public ArAssetsApi {
public:
    void bind(platform::Binder& b) override;
    void CleanCache() override;
    void DownloadAssetvr();
};

}  // namespace shop
