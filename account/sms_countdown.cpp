/*
 * Turns a number of seconds into the clock text of the countdown.
 */
#include "account/sms_countdown.h"

#include <cmath>

#include <fmt/format.h>

namespace shop::account {

std::string countdownText(double seconds) {
    // 119.5 gives m = 1 and s = 59, hence "1:59".
    double m = std::floor(seconds / 60);
    double s = std::floor(seconds - 60 * m);
    return fmt::format("{:.0f}:{:02.0f}", m, s);
}

}  // namespace shop::account
