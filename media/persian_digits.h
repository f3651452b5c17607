#pragma once
// Numbers as a Persian reader sees them: Persian digits, times as m:ss.
#include <string>
#include <string_view>

namespace shop {

// Every ASCII digit of `text` in Persian script; everything else as it is.
std::string persianDigits(std::string_view text);
// Seconds as "m:ss" (or "h:mm:ss" from an hour on), in Persian digits; negative as 0.
std::string persianClock(double seconds);

}  // namespace shop
