#pragma once
// The shop's web addresses as settings: a setting written as a path (starting "/") lies on
// the shop's web host; anything else goes on untouched. Shared by the menu's links and the
// account's support and about pages.
#include <string>

#include "platform/scene/behaviour.h"

namespace shop {

// The setting's address, joined to the web host when it is a path; what the browser is handed.
std::string linkAddress(const platform::Behaviour& from, const std::string& setting);

}  // namespace shop
