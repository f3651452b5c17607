// Gregorian dates in the Solar Hijri calendar. The expected dates were checked against
// ICU's Persian calendar: the first days of years, the last day of a leap year (1403 and
// 1399 end on Esfand 30), the last day of a common year (Esfand 29) and days inside the
// second half of the year, whose months have 30 days.
#include <gtest/gtest.h>

#include "account/solar_date.h"

using shop::SolarDate;

namespace {

TEST(SolarDate, KnownDates) {
    struct Case {
        int y, m, d;
        SolarDate solar;
    } cases[] = {
        {2024, 3, 20, {1403, 1, 1}},    {2025, 3, 21, {1404, 1, 1}},   {2027, 1, 5, {1405, 10, 15}},
        {2024, 3, 19, {1402, 12, 29}},  {2025, 3, 20, {1403, 12, 30}}, {2026, 3, 20, {1404, 12, 29}},
        {2026, 3, 21, {1405, 1, 1}},    {2021, 3, 20, {1399, 12, 30}}, {2021, 3, 21, {1400, 1, 1}},
        {2017, 3, 20, {1395, 12, 30}},  {2017, 3, 21, {1396, 1, 1}},   {2028, 3, 19, {1406, 12, 29}},
        {2028, 3, 20, {1407, 1, 1}},    {2024, 12, 31, {1403, 10, 11}}, {2000, 1, 1, {1378, 10, 11}},
        {1979, 2, 11, {1357, 11, 22}},  {1990, 6, 15, {1369, 3, 25}},
    };
    for (const auto& c : cases) {
        const SolarDate got = shop::solarFromGregorian(c.y, c.m, c.d);
        EXPECT_EQ(got, c.solar) << c.y << "-" << c.m << "-" << c.d << " gave " << got.year << "/" << got.month << "/" << got.day;
    }
}

TEST(SolarDate, TheDayIsIransDay) {
    // 2024-03-19 20:29:59 UTC is 23:59:59 in Tehran, the last day of 1402; a second later is Nowruz.
    EXPECT_EQ(shop::solarFromUnix(1710880199), (SolarDate{1402, 12, 29}));
    EXPECT_EQ(shop::solarFromUnix(1710880200), (SolarDate{1403, 1, 1}));
    EXPECT_EQ(shop::solarFromUnix(0), (SolarDate{1348, 10, 11}));  // 1970-01-01
}

TEST(SolarDate, WrittenInPersianDigits) {
    EXPECT_EQ(shop::solarText({1403, 1, 1}), "۱۴۰۳/۰۱/۰۱");
    EXPECT_EQ(shop::solarText({1405, 10, 15}), "۱۴۰۵/۱۰/۱۵");
}

}  // namespace
