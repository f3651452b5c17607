#pragma once
// The preference keys whose values are secrets: they are kept in the credential store,
// never in the plain preference file.
#include <string_view>

namespace platform {

inline bool isCredentialKey(std::string_view key) {
    return key == "password" || key == "verifynumber";
}

}  // namespace platform
