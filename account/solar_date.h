#pragma once
// Dates as a Persian customer reads them: the Solar Hijri calendar, in Persian digits.
#include <cstdint>
#include <string>

namespace shop {

struct SolarDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const SolarDate&) const = default;
};

// A Gregorian date (month 1..12) in the Solar Hijri calendar, for years 1 to 3177 of it.
SolarDate solarFromGregorian(int year, int month, int day);

// The calendar day in Iran (UTC+3:30) at that many seconds since the epoch.
SolarDate solarFromUnix(std::int64_t seconds);

// "۱۴۰۳/۰۱/۰۱".
std::string solarText(const SolarDate& d);

// ASCII digits written as Persian ones; other characters unchanged.
std::string persianDigits(const std::string& text);

}  // namespace shop
