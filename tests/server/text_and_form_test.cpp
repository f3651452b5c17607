// Unit tests of the form parser and the text helpers the replies depend on.
#include "http/form.h"
#include "util/text.h"

#include <gtest/gtest.h>

namespace shop {
namespace {

// Feeds literal inputs to the form parser and the text helpers and checks the exact result; the
// tests share no state. Byte escapes spell out UTF-8 where the encoding itself matters.
TEST(FormParse, ReadsFieldsAsTheClientEncodesThem) {
    auto f = http::Form::parse("content_type=application%2Fx-www-form-urlencoded&Api=k&offset%20=&user_ID=7&txt=a+b%D8%B3&flag");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->get("content_type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(f->has("offset "));  // the trailing blank is part of the name
    EXPECT_FALSE(f->has("offset"));
    EXPECT_EQ(f->get("user_ID"), "7");
    EXPECT_EQ(f->get("txt"), "a b\xD8\xB3");
    EXPECT_TRUE(f->has("flag"));
    EXPECT_EQ(f->get("missing"), "");
}

TEST(FormParse, FirstOccurrenceWins) {
    auto f = http::Form::parse("Api=right&Api=wrong");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->get("Api"), "right");
}

TEST(FormParse, RejectsMalformedBodies) {
    // In turn: no hex digits, only one, non-hex digits, a byte UTF-8 never uses, an overlong "/"
    // (here in a name), an encoded surrogate, and a NUL byte.
    for (const char* body : {"a=%", "a=%4", "a=%zz", "a=%FF", "%C0%AF=1", "a=%ED%A0%80", "a=%00"})
        EXPECT_FALSE(http::Form::parse(body)) << body;
    std::string many;
    for (int i = 0; i < 100; ++i) many += "f" + std::to_string(i) + "=1&";
    EXPECT_FALSE(http::Form::parse(many));
}

TEST(Text, FormatsTomanWithThousandsSeparators) {
    const std::pair<long, const char*> cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {15000, "15,000"},
                                                  {150000, "150,000"}, {1500000, "1,500,000"}, {-2500, "-2,500"}};
    for (auto [v, s] : cases) EXPECT_EQ(text::formatToman(v), s) << v;
}

// The kaf U+0643 becomes U+06A9, while both U+064A and U+0649 become U+06CC; Latin letters fold to
// lower case.
TEST(Text, FoldsArabicLettersOntoPersian) {
    // "كيك" typed on an Arabic keyboard equals "کیک".
    EXPECT_EQ(text::foldForSearch("\xD9\x83\xD9\x8A\xD9\x83"), "\xDA\xA9\xDB\x8C\xDA\xA9");
    EXPECT_EQ(text::foldForSearch("\xD9\x89"), "\xDB\x8C");
    EXPECT_EQ(text::foldForSearch("MDF"), "mdf");
}

TEST(Text, ParsesOnlyPlainDecimalCounts) {
    EXPECT_EQ(text::parseCount("42"), 42);
    // Signs, blanks, fractions, exponents and hex are refused, as are 9999999999, which exceeds a
    // 32-bit int, and Persian digits, which are not ASCII.
    for (const char* bad : {"", "-1", "1.5", " 1", "1e3", "0x10", "9999999999", "۱۲"}) EXPECT_FALSE(text::parseCount(bad)) << bad;
    EXPECT_EQ(text::parseSigned("-3"), -3);
}

TEST(Text, MobileNumbers) {
    EXPECT_TRUE(text::isMobileNumber("09121234567"));
    // The accepted form is eleven digits starting with 09; these rows break the length, the digits
    // or the prefix.
    for (const char* bad : {"9121234567", "091212345678", "0912123456a", "08121234567", ""})
        EXPECT_FALSE(text::isMobileNumber(bad)) << bad;
}

}  // namespace
}  // namespace shop
