#include "account/solar_date.h"

#include <array>
#include <cstdio>

namespace shop {

namespace {

// The years of the Solar Hijri calendar at which its 33-year leap pattern shifts; between
// two of them leap years fall in the same places of each 33-year cycle.
constexpr std::array<int, 20> kBreaks{-61, 9, 38, 199, 426, 686, 756, 818, 1111, 1181,
                                      1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

// C++'s / and % truncate towards zero, which is what these formulas are written for.
struct YearFacts {
    int leap;   // years since the last leap year: 0 for a leap year
    int march;  // the day of March on which the year begins
};

YearFacts yearFacts(int jy) {
    const int gy = jy + 621;
    int leapJ = -14, jp = kBreaks[0], jump = 0;
    for (std::size_t i = 1; i < kBreaks.size(); ++i) {
        const int jm = kBreaks[i];
        jump = jm - jp;
        if (jy < jm) break;
        leapJ += jump / 33 * 8 + jump % 33 / 4;
        jp = jm;
    }
    int n = jy - jp;
    leapJ += n / 33 * 8 + (n % 33 + 3) / 4;
    if (jump % 33 == 4 && jump - n == 4) leapJ += 1;
    const int leapG = gy / 4 - (gy / 100 + 1) * 3 / 4 - 150;
    const int march = 20 + leapJ - leapG;
    if (jump - n < 6) n = n - jump + (jump + 4) / 33 * 33;
    int leap = ((n + 1) % 33 - 1) % 4;
    if (leap == -1) leap = 4;
    return {leap, march};
}

// Julian day number of a Gregorian date.
long dayNumber(int gy, int gm, int gd) {
    long d = (static_cast<long>(gy) + (gm - 8) / 6 + 100100) * 1461 / 4 + (153 * ((gm + 9) % 12) + 2) / 5 + gd - 34840408;
    d = d - (static_cast<long>(gy) + 100100 + (gm - 8) / 6) / 100 * 3 / 4 + 752;
    return d;
}

int gregorianYearOf(long jdn) {
    long j = 4 * jdn + 139361631;
    j = j + (4 * jdn + 183187720) / 146097 * 3 / 4 * 4 - 3908;
    const long i = j % 1461 / 4 * 5 + 308;
    const long gm = i / 153 % 12 + 1;
    return static_cast<int>(j / 1461 - 100100 + (8 - gm) / 6);
}

}  // namespace

SolarDate solarFromGregorian(int year, int month, int day) {
    const long jdn = dayNumber(year, month, day);
    const int gy = gregorianYearOf(jdn);
    int jy = gy - 621;
    const YearFacts facts = yearFacts(jy);
    long k = jdn - dayNumber(gy, 3, facts.march);
    if (k >= 0) {
        if (k <= 185) return {jy, static_cast<int>(1 + k / 31), static_cast<int>(k % 31 + 1)};
        k -= 186;
    } else {
        // Before Nowruz: the last months of the year before. One year after a leap year
        // (`leap` 1) means the year before had the thirtieth of Esfand.
        jy -= 1;
        k += 179;
        if (facts.leap == 1) k += 1;
    }
    return {jy, static_cast<int>(7 + k / 30), static_cast<int>(k % 30 + 1)};
}

SolarDate solarFromUnix(std::int64_t seconds) {
    constexpr std::int64_t kIranOffset = 3 * 3600 + 30 * 60;
    std::int64_t days = (seconds + kIranOffset) / 86400;
    if ((seconds + kIranOffset) % 86400 < 0) --days;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return solarFromGregorian(y, m, d);
}

std::string solarText(const SolarDate& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    return persianDigits(buf);
}

std::string persianDigits(const std::string& text) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') out += digits[c - '0'];
        else out += c;
    }
    return out;
}

}  // namespace shop
