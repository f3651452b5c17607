/*
 * Binds an action that carries a scene name and opens the scene so named.
 */
#include "ar/reScanARCore.h"

#include "platform/loop/app_context.h"

namespace shop {

void reScanARCore::bind(platform::Binder& b) {
    b.action("loadscene", [this](const std::string& name) { loadscene(name); });
}

void reScanARCore::loadscene(const std::string& name) { app().scenes().open(name); }

}  // namespace shop
