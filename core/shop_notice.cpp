/*
 * Compares the ShopProblem change counter with the last one seen on each update, and rewrites the
 * notice only when it has moved.
 */
#include "core/shop_notice.h"

#include "core/shop_problem.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace shop {

void ShopNotice::bind(platform::Binder& b) {
    b.field("panel", panel);
    b.field("message", message);
    b.field("address", address);
}

void ShopNotice::update() {
    const auto& p = app().state().get<ShopProblem>();
    // shown_ starts at the largest 64-bit value, so the first update differs from a counter of 0
    // and sets the panel's visibility even when there is no problem.
    if (p.changes == shown_) return;
    shown_ = p.changes;
    switch (p.kind) {
        case ShopProblem::Kind::None: break;
        case ShopProblem::Kind::KeyRefused: message->set("فروشگاه کلید برنامه را نپذیرفت"); break;
        case ShopProblem::Kind::NotAShop: message->set("این نشانی، نشانی فروشگاه نیست"); break;
        case ShopProblem::Kind::NoFinalSlash: message->set("نشانی فروشگاه باید با «/» پایان یابد"); break;
    }
    address->set(p.address);
    panel->setActive(p.kind != ShopProblem::Kind::None);
}

}  // namespace shop
