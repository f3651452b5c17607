#pragma once
// The product page's AR control has two faces: the download icon, and the progress bar
// that takes its place once a download starts.
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class downloadARIcon : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void downlaod();

    platform::Node* downloadIcon = nullptr;
    platform::Node* progressBar = nullptr;
};

}  // namespace shop
