#pragma once
// Controllers of "main" that are not built yet answer their siblings' calls through
// these: the call is logged and nothing else happens.
#include <string_view>

#include <spdlog/spdlog.h>

namespace shop {

inline void notBuiltYet(std::string_view controller, std::string_view operation) {
    spdlog::info("{}.{} called; this controller is not built yet", controller, operation);
}

}  // namespace shop
