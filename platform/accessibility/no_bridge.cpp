// Built when the accessibility libraries are not there: no bridge, the app runs as before.
#include <spdlog/spdlog.h>

#include "platform/accessibility/accessibility.h"

namespace platform::accessibility {

std::unique_ptr<Bridge> startBridge(AppContext&, render::InputRouter&, const std::string&) {
    spdlog::info("accessibility: built without the AT-SPI bridge");
    return nullptr;
}

}  // namespace platform::accessibility
