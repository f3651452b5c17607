/*
 * Pins the exact text that encodeForm and joinUrl produce. A table of field lists runs through one
 * parameterised test that compares whole bodies byte for byte; a second test feeds an encoded body
 * to the scripted transport's decoder and expects the same fields back. A last table checks how a
 * base address and a path are put together.
 */
#include "platform/net/form.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_transport.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Fields is a vector of pairs rather than a map, so a case can fix the order and repeat a name, as
// the b, a, b row does.
struct FormCase {
    const char* what;
    Fields fields;
    std::string expected;
};

class EncodeFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(EncodeFormTest, GivesTheExactBody) {
    EXPECT_EQ(platform::encodeForm(GetParam().fields), GetParam().expected);
}

// Only letters, digits and hyphens, which need no escaping, so the expected body can splice in the
// same constant.
const std::string kApi = "abcd1234-efgh567-ij89-klmn01-opqrstuvwxyz234";

// A blank becomes +, so a literal plus must become %2B or the two could not be told apart on
// decoding. Other escaped bytes turn into % and two upper-case hex digits: ع is the bytes D8 B9
// and gives %D8%B9. The control-byte row passes its length of 6 because a string built from the
// bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Bodies, EncodeFormTest,
    ::testing::Values(
        FormCase{"common fields first, slash escaped",
                 {{"content_type", "application/x-www-form-urlencoded"}, {"Api", kApi}, {"phone", "09121234567"}},
                 "content_type=application%2Fx-www-form-urlencoded&Api=" + kApi + "&phone=09121234567"},
        FormCase{"Persian text as UTF-8 bytes",
                 {{"fname", "علی"}, {"txt", "سلام دنیا"}},
                 "fname=%D8%B9%D9%84%DB%8C&txt=%D8%B3%D9%84%D8%A7%D9%85+%D8%AF%D9%86%DB%8C%D8%A7"},
        FormCase{"empty values keep their name and equals sign",
                 {{"limit", ""}, {"offset", ""}, {"user_id", "7"}},
                 "limit=&offset=&user_id=7"},
        FormCase{"a blank inside a name is encoded like one in a value",
                 {{"user_ID", "7"}, {"limit", ""}, {"offset ", ""}},
                 "user_ID=7&limit=&offset+="},
        FormCase{"separators and plus inside values",
                 {{"txt", "a&b=c+d"}, {"q", "100%"}},
                 "txt=a%26b%3Dc%2Bd&q=100%25"},
        FormCase{"unreserved kept, everything else escaped in upper-case hex",
                 {{"k", "AZaz09-._~"}, {"p", "!*'();:@$,/?#[]\"<>\\^`{|}"}},
                 "k=AZaz09-._~&p=%21%2A%27%28%29%3B%3A%40%24%2C%2F%3F%23%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
        FormCase{"control bytes, NUL and invalid UTF-8 pass as bytes",
                 {{"t", std::string("a\nb\0c\xff", 6)}},
                 "t=a%0Ab%00c%FF"},
        FormCase{"order is kept, duplicates too",
                 {{"b", "1"}, {"a", "2"}, {"b", "3"}},
                 "b=1&a=2&b=3"},
        FormCase{"no fields", {}, ""},
        FormCase{"an empty name", {{"", ""}}, "="}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The raw value looks like broken escapes; its percent signs must travel as %25, giving %25zz%254,
// for the decoder to return it unchanged.
TEST(EncodeForm, DecodesBackToTheSameFields) {
    // The scripted transport's decoder is what controller tests read bodies with.
    const Fields fields = {{"content_type", "application/x-www-form-urlencoded"},
                           {"offset ", ""},
                           {"txt", "نظر من: خوب + عالی & 100%"},
                           {"raw", "%zz%4"}};
    testing_support::RecordedRequest request;
    request.body = platform::encodeForm(fields);
    EXPECT_EQ(request.fields(), fields);
    // An empty value says little about presence, so hasField is asked as well. The trailing blank
    // is part of the name, and the name without it must not match.
    EXPECT_EQ(request.field("offset "), "");
    EXPECT_TRUE(request.hasField("offset "));
    EXPECT_FALSE(request.hasField("offset"));
}

TEST(JoinUrl, PutsThePathRightAfterTheBase) {
    // Each row equals plain concatenation: no slash is added, dropped or merged, so a base ending
    // in a slash and a path starting with one keep both.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"http://h/api/", "/login"}, "http://h/api//login"},
        {{"http://h/api/", "get_SlideShow"}, "http://h/api/get_SlideShow"},
        {{"https://shop.example/", "register"}, "https://shop.example/register"},
        {{"https://shop.example", "/login"}, "https://shop.example/login"},
        {{"", "/login"}, "/login"},
        {{"http://h/api/", ""}, "http://h/api/"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(platform::joinUrl(input.first, input.second), expected) << input.first << " + " << input.second;
    }
}

}  // namespace
