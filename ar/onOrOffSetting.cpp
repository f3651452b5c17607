/*
 * Flips the bound panel on each button action, reading the node's own active flag instead of
 * keeping separate state.
 */
#include "ar/onOrOffSetting.h"

#include "platform/scene/node.h"

namespace shop {

void onOrOffSetting::bind(platform::Binder& b) {
    b.field("settingArCore", settingArCore);
    b.action("settingArCoreBtn", [this] { settingArCoreBtn(); });
}

void onOrOffSetting::settingArCoreBtn() { settingArCore->setActive(!settingArCore->activeSelf()); }

}  // namespace shop
