#pragma once
// Bundle addresses in scene files and settings may be written relative to the shop's
// web host ("AR/bundles/planes.bundle"), so the same scene works against any shop.
#include <string>

#include "platform/util/settings.h"

namespace shop {

// An address with a scheme stays as it is; any other is joined to the "webHost" setting.
std::string contentUrl(const platform::Settings& settings, const std::string& address);

}  // namespace shop
