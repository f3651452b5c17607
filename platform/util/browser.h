#pragma once
// Opening an address in the user's browser. The app installs the desktop opener in its
// state; tests install a recorder. Unset: the address is only logged.
#include <functional>
#include <string>

namespace platform {

struct Browser {
    std::function<void(const std::string&)> open;
};

// Hands an http(s) address to xdg-open, without a shell; other schemes are refused.
void openWithDesktop(const std::string& address);

}  // namespace platform
