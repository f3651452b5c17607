/*
 * Swaps ASCII digits for Persian ones byte by byte; clock times are formatted in ASCII first and
 * then go through the same swap.
 */
#include "media/persian_digits.h"

#include <cmath>
#include <cstdio>

namespace shop {

std::string persianDigits(std::string_view text) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    // A Persian digit takes two bytes in UTF-8, so this covers a text of digits only.
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c >= '0' && c <= '9') out += digits[c - '0'];
        else out += c;
    }
    return out;
}

std::string persianClock(double seconds) {
    // NaN and infinity count as 0 too. 3725.9 loses its fraction and reads 1:02:05 before the
    // swap.
    const long total = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
    char buf[32];
    if (total >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
    return persianDigits(buf);
}

}  // namespace shop
