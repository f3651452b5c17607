// Reading the content hash out of a bundle's manifest.
#include "platform/bundle_format/manifest.h"

#include <gtest/gtest.h>

using platform::bundles::Hash128;
using platform::bundles::ManifestHash;
using platform::bundles::readManifestHash;
using Outcome = ManifestHash::Outcome;

namespace {
// Six lines before the hash line's value; the value is the sixth line's text after "Hash:".
std::string manifest(const std::string& hashLine) {
    // Five lines come first, so hashLine is the sixth, counted from one, and another line follows
    // it.
    return "ManifestFileVersion: 1\nBundleFormat: 1\nSize: 10\nContent:\n  Algorithm: blake2b-128\n" + hashLine + "\nScenes:\n";
}
}  // namespace

// The error page has a well-formed Hash line in sixth place and is refused all the same for want
// of the marker. Five lines with a final line feed leave an empty sixth line, which has no colon
// and so counts as no hash line.
TEST(Manifest, ReadsTheSixthLine) {
    struct Case {
        const char* what;
        std::string body;
        Outcome outcome;
        std::string hex;  // as read; "" for no hash
    } cases[] = {
        {"plain", manifest("  Hash: 0123456789abcdef0123456789ABCDEF"), Outcome::Found, "0123456789abcdef0123456789abcdef"},
        {"blanks and a carriage return", manifest("Hash:\t  00112233445566778899aabbccddeeff  \r"), Outcome::Found,
         "00112233445566778899aabbccddeeff"},
        {"a second colon ends the value", manifest("Hash: 00112233445566778899aabbccddeeff:extra"), Outcome::Found,
         "00112233445566778899aabbccddeeff"},
        {"32 zeros", manifest("  Hash: 00000000000000000000000000000000"), Outcome::Found, "00000000000000000000000000000000"},
        {"not 32 digits reads as zero", manifest("  Hash: 1234"), Outcome::Found, "00000000000000000000000000000000"},
        {"not hexadecimal reads as zero", manifest("  Hash: 0123456789abcdef0123456789abcdeg"), Outcome::Found,
         "00000000000000000000000000000000"},
        {"no colon on the sixth line", manifest("  Hash 00112233445566778899aabbccddeeff"), Outcome::NoHashLine, ""},
        {"five lines", "ManifestFileVersion: 1\na: 1\nb: 2\nc: 3\nd: 4", Outcome::NoHashLine, ""},
        {"five lines and a final line feed", "ManifestFileVersion: 1\na: 1\nb: 2\nc: 3\nd: 4\n", Outcome::NoHashLine, ""},
        {"an error page", "<html><body>404 Not Found</body></html>\n\n\n\n\nHash: 00112233445566778899aabbccddeeff\n",
         Outcome::NoMarker, ""},
        {"carriage returns do not split lines",
         "ManifestFileVersion: 1\r\na\r\nb\r\nc\r\nd\r\n  Hash: 00112233445566778899aabbccddeeff\r\n", Outcome::Found,
         "00112233445566778899aabbccddeeff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = readManifestHash(c.body);
        EXPECT_EQ(r.outcome, c.outcome);
        // The hex text is compared only for Found, since the other outcomes have no hash to read.
        // It comes back in lower case whichever case the manifest used.
        if (c.outcome == Outcome::Found) EXPECT_EQ(r.hash.hex(), c.hex);
    }
}

TEST(Manifest, OnlyAnAllZeroHashIsInvalid) {
    // Text that cannot be read as a hash comes back as zero, so valid() is what tells a caller
    // that it has nothing usable.
    EXPECT_FALSE(Hash128{}.valid());
    EXPECT_TRUE(Hash128::parse("00000000000000000000000000000001").valid());
    // The 32 digits fill 16 bytes from left to right, so the last pair, 01, lands in bytes[15].
    EXPECT_EQ(Hash128::parse("00000000000000000000000000000001").bytes[15], 1);
}
