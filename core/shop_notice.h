#pragma once
// The notice of "main" that names what is wrong with the shop (core/shop_problem.h): shown
// over everything, the loading screen included, while the problem lasts. Taps pass through
// it, so the rest of the app stays usable.
#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class ShopNotice : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;

    platform::Node* panel = nullptr;
    platform::Text* message = nullptr;
    platform::Text* address = nullptr;

private:
    std::uint64_t shown_ = ~std::uint64_t(0);
};

}  // namespace shop
