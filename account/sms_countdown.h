#pragma once
// The countdown of the SMS code screen. It is one value for the whole app: registration
// and recovery share it, and it survives panel switches. It lives in the app's state
// (app().state().get<SmsCountdown>()), never in a static, so apps never share it.
#include <string>

namespace shop::account {

struct SmsCountdown {
    double timer = 120;  // seconds left
    int kills = 0;       // re-arm count; 0: the next tick restarts at 120
};

// Who checks the SMS code. A shop that keeps the code to itself answers the code request
// with an empty code; the typed code then goes to the shop, which decides. One per app,
// like the countdown; every code request starts it afresh.
struct SmsCodeCheck {
    bool byShop = false;
    std::string sent;     // the typed code last handed to the shop (or taken for it)
    std::string refused;  // a typed code the shop turned down
};

// "m:ss" of the whole minutes and seconds in `seconds` (2:00, 1:59 ... 0:01).
std::string countdownText(double seconds);

}  // namespace shop::account
