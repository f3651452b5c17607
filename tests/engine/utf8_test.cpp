// UTF-8 as every part of the app reads it: counts, offsets and cuts, on malformed
// text as on well-formed.
#include <gtest/gtest.h>

#include <string>

#include "platform/util/utf8.h"

namespace {

namespace utf8 = platform::utf8;

TEST(Utf16Text, LengthsAndPrefixesNeverSplitACharacter) {
    const std::string cube = "\xF0\x9F\xA7\x8A";  // one character beyond the 16-bit range: two units
    struct Case {
        std::string text;
        std::size_t units;
        std::size_t cut;
        std::string prefix;
    } cases[] = {
        {"abc", 3, 2, "ab"},
        {"", 0, 3, ""},
        {"کیت", 3, 1, "ک"},
        {"a" + cube + "b", 4, 1, "a"},
        {"a" + cube + "b", 4, 2, "a"},  // half of the pair: left out whole
        {"a" + cube + "b", 4, 3, "a" + cube},
        {"a" + cube + "b", 4, 9, "a" + cube + "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(utf8::utf16Prefix(c.text, c.cut), c.prefix) << c.text << " " << c.cut;
    }
}

// Each byte that does not start a well-formed sequence is one character (U+FFFD), and
// every function counts it so: a caret, a masked field's dots and a cut agree.
TEST(Utf8Text, AMalformedByteIsOneCharacterEverywhere) {
    struct Case {
        const char* what;
        std::string text;
        std::u32string decoded;
        std::size_t units;  // UTF-16
    } cases[] = {
        {"a stray continuation byte", "\x80", U"\uFFFD", 1},
        {"a sequence cut off at the end", "a\xC3", U"a\uFFFD", 2},
        {"a sequence cut off before a letter", "\xE2\x82" "a", U"\uFFFD\uFFFDa", 3},
        {"an overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD", 2},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
        {"a lead byte no sequence has", "\xFF" "b", U"\uFFFDb", 2},
        {"well-formed, three lengths", "a\xDA\xA9\xF0\x9F\xA7\x8A", U"a\u06A9\U0001F9CA", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8::decode(c.text), c.decoded);
        EXPECT_EQ(utf8::length(c.text), c.decoded.size());
        EXPECT_EQ(utf8::utf16Length(c.text), c.units);
        // Walking the text character by character meets the same characters, and the
        // byte offset of each is where the walk stands.
        std::size_t at = 0, seen = 0;
        while (std::size_t n = utf8::sequenceLength(c.text, at)) {
            EXPECT_EQ(utf8::byteOffset(c.text, static_cast<int>(seen)), at) << seen;
            at += n;
            ++seen;
        }
        EXPECT_EQ(seen, c.decoded.size());
        EXPECT_EQ(utf8::byteOffset(c.text, static_cast<int>(seen) + 3), c.text.size());
        // A cut after every unit keeps whole characters only and never passes the end.
        for (std::size_t k = 0; k <= c.units; ++k)
            EXPECT_LE(utf8::utf16Length(utf8::utf16Prefix(c.text, k)), k) << k;
        EXPECT_EQ(utf8::utf16Prefix(c.text, c.units), c.text);
    }
    // A cut-off sequence before a letter: the letter is its own character.
    EXPECT_EQ(utf8::utf16Prefix("\xE2\x82" "a", 2), "\xE2\x82");
    EXPECT_EQ(utf8::byteOffset("\xE2\x82" "a", 2), 2u);
}

}  // namespace
