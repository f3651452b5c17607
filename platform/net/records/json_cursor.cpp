/*
 * Walks a JSON text once from front to back, checking the grammar on the way and copying out only
 * what the caller asks for. A caller enters a container, loops on nextMember() or nextElement(),
 * reads or skips the value each true announces, and calls finish() last. The methods share one
 * position, p_, and one flag per open container in first_, which tells whether a comma is due. An
 * error goes through fail(), which ends all further reading.
 */
#include "platform/net/records/json_cursor.h"

#include "platform/util/hex.h"
#include "platform/util/utf8.h"

#include <limits>

namespace platform::records {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Keeps the first reason, since later failures are only its consequences. Moving p_ to end_ makes
// a loop that is still running see the end of the text and stop.
void JsonCursor::fail(const char* why) {
    if (failed_) return;
    failed_ = true;
    error_ = why;
    p_ = end_;
}

void JsonCursor::skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
}

JsonCursor::Kind JsonCursor::peek() {
    if (failed_) return Kind::Invalid;
    skipSpace();
    if (p_ == end_) return Kind::Invalid;
    switch (*p_) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 't': return Kind::True;
        case 'f': return Kind::False;
        case 'n': return Kind::Null;
        default: return (*p_ == '-' || isDigit(*p_)) ? Kind::Number : Kind::Invalid;
    }
}

bool JsonCursor::enter(char open) {
    if (failed_) return false;
    skipSpace();
    if (p_ == end_ || *p_ != open) {
        fail(open == '{' ? "an object was expected" : "an array was expected");
        return false;
    }
    // Checked before the push, so 1024 open containers are accepted and one more fails. This also
    // bounds the recursion of skipValue(), which goes one level deeper per container.
    if (first_.size() >= kMaxDepth) {
        fail("nested too deeply");
        return false;
    }
    ++p_;
    first_.push_back(true);
    return true;
}

bool JsonCursor::enterObject() { return enter('{'); }
bool JsonCursor::enterArray() { return enter('['); }

// At the next item of the innermost container, past its comma; false, with the closer
// consumed, at its end.
bool JsonCursor::nextItem(char close) {
    if (failed_ || first_.empty()) return false;
    skipSpace();
    if (p_ == end_) {
        fail("unterminated object or array");
        return false;
    }
    if (*p_ == close) {  // right after a comma it never gets here: that fails below
        ++p_;
        first_.pop_back();
        return false;
    }
    // The flag is true only until the first item, so "[1,2]" needs no comma before 1 and must have
    // one before 2.
    if (!first_.back()) {
        if (*p_ != ',') {
            fail("a comma was expected");
            return false;
        }
        ++p_;
        skipSpace();
    }
    first_.back() = false;
    return true;
}

// Leaves the cursor on the first character of the value. Duplicate names are not detected; each
// occurrence is handed out in turn.
bool JsonCursor::nextMember(std::string& key) {
    if (!nextItem('}')) return false;
    if (p_ == end_ || *p_ != '"') {
        fail("a member name was expected");
        return false;
    }
    key.clear();
    if (!scanString(&key)) return false;
    skipSpace();
    if (p_ == end_ || *p_ != ':') {
        fail("a colon was expected");
        return false;
    }
    ++p_;
    skipSpace();
    if (p_ == end_ || *p_ == '}' || *p_ == ',') {
        fail("a value was expected");
        return false;
    }
    return true;
}

bool JsonCursor::nextElement() {
    if (!nextItem(']')) return false;
    // Catches "[1,]" and "[,1]": in both, nextItem() returns true with the cursor on a character
    // that cannot start a value.
    if (p_ == end_ || *p_ == ']' || *p_ == ',') {
        fail("a value was expected");
        return false;
    }
    return true;
}

// A string that breaks off midway leaves the part read so far in out, so its content counts only
// when true is returned.
bool JsonCursor::readString(std::string& out) {
    out.clear();
    if (peek() != Kind::String) {
        fail("a string was expected");
        return false;
    }
    return scanString(&out);
}

bool JsonCursor::readInteger(std::int64_t& out) {
    if (peek() != Kind::Number) {
        fail("a number was expected");
        return false;
    }
    bool integer = false;
    std::int64_t value = 0;
    // A fraction, an exponent or an overflow ends here with the number already consumed, failed()
    // still false and out unchanged.
    if (!scanNumber(integer, value) || !integer) return false;
    out = value;
    return true;
}

// Makes the same checks as reading does. One skippedKey_ serves all levels, because a name is no
// longer needed once nextMember() has returned.
void JsonCursor::skipValue() {
    switch (peek()) {
        case Kind::Object:
            if (!enterObject()) return;
            while (nextMember(skippedKey_)) skipValue();
            return;
        case Kind::Array:
            if (!enterArray()) return;
            while (nextElement()) skipValue();
            return;
        case Kind::String: scanString(nullptr); return;
        case Kind::Number: {
            bool integer = false;
            std::int64_t value = 0;
            scanNumber(integer, value);
            return;
        }
        case Kind::True: literal("true"); return;
        case Kind::False: literal("false"); return;
        case Kind::Null: literal("null"); return;
        case Kind::Invalid: fail("a value was expected"); return;
    }
}

bool JsonCursor::finish() {
    if (failed_) return false;
    skipSpace();
    if (p_ != end_ || !first_.empty()) {
        fail("text after the value");
        return false;
    }
    return true;
}

bool JsonCursor::literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
        fail("an unknown word");
        return false;
    }
    p_ += word.size();
    return true;
}

// At the opening quote. Control characters must be escaped; bytes above 0x7F must form
// UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool JsonCursor::scanString(std::string* out) {
    ++p_;
    while (true) {
        // Plain ASCII and two-byte UTF-8 (Persian and Arabic letters) stay in this loop.
        const char* run = p_;
        while (p_ < end_) {
            const auto b = static_cast<unsigned char>(*p_);
            if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
                ++p_;
            } else if (b >= 0xC2 && b <= 0xDF && end_ - p_ >= 2 && (static_cast<unsigned char>(p_[1]) & 0xC0) == 0x80) {
                p_ += 2;
            } else {
                break;
            }
        }
        // Appends the whole run at once; the character that stopped it is handled alone and a new
        // run begins. With a null out the text is checked and dropped.
        if (out) out->append(run, p_);
        if (p_ == end_) {
            fail("unterminated string");
            return false;
        }
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return true;
        }
        if (c == '\\') {
            if (!escape(out)) return false;
        } else if (c < 0x20) {
            fail("a control character in a string");
            return false;
        } else if (!utf8(out)) {
            return false;
        }
    }
}

bool JsonCursor::escape(std::string* out) {
    ++p_;
    if (p_ == end_) {
        fail("unterminated string");
        return false;
    }
    const char c = *p_++;
    char plain = 0;
    switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: fail("an unknown escape"); return false;
    }
    if (c != 'u') {
        if (out) *out += plain;
        return true;
    }
    auto hex4 = [this](std::uint32_t& v) {
        if (end_ - p_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(p_[i]);
            if (h < 0) return false;
            v = v * 16 + static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return true;
    };
    std::uint32_t cp = 0;
    if (!hex4(cp)) {
        fail("a bad \\u escape");
        return false;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t low = 0;
        // The order of these conditions matters: the comma expression steps over the backslash and
        // the u just before hex4 reads the low half.
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u' || (p_ += 2, !hex4(low)) || low < 0xDC00 || low > 0xDFFF) {
            fail("a lone surrogate");
            return false;
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        fail("a lone surrogate");
        return false;
    }
    if (out) platform::utf8::append(*out, cp);
    return true;
}

// scanString() takes well-formed two-byte sequences itself, so a two-byte lead arrives here only
// when its second byte is missing or wrong. Leads 0xC0 and 0xC1 could only start overlong forms
// and match no branch.
bool JsonCursor::utf8(std::string* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    const auto left = static_cast<std::size_t>(end_ - p_);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        n = 2;
        cp = s[0] & 0x1F;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        n = 3;
        cp = s[0] & 0x0F;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        n = 4;
        cp = s[0] & 0x07;
    } else {
        fail("invalid UTF-8");
        return false;
    }
    if (left < n) {
        fail("invalid UTF-8");
        return false;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            fail("invalid UTF-8");
            return false;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to the
    // surrogate 0xD800, and F4 90 80 80 to 0x110000.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        fail("invalid UTF-8");
        return false;
    }
    if (out) out->append(p_, n);
    p_ += n;
    return true;
}

// Expects p_ on a minus or a digit, as peek() has established. False means malformed text; a valid
// number that is no 64-bit integer returns true with integer false and value untouched.
bool JsonCursor::scanNumber(bool& integer, std::int64_t& value) {
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) {
        fail("a bad number");
        return false;
    }
    // Digits are summed as a negative number so that the 64-bit minimum fits too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    bool fits = true;
    std::int64_t sum = 0;
    auto digit = [&](char c) {
        const int d = c - '0';
        // Tested before multiplying, since signed overflow is undefined. With sum at
        // -922337203685477580 a digit 8 still fits and gives the minimum, while a 9 moves the
        // bound to -922337203685477579 and clears fits.
        if (sum < (lowest + d) / 10) fits = false;
        else sum = sum * 10 - d;
    };
    // A leading zero stands alone: in "012" the number ends after the 0, and the caller's next
    // step fails on the 1.
    if (*p_ == '0') {
        ++p_;
    } else {
        while (p_ < end_ && isDigit(*p_)) digit(*p_++);
    }
    integer = true;
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_ || !isDigit(*p_)) {
            fail("a bad number");
            return false;
        }
        while (p_ < end_ && isDigit(*p_)) ++p_;
        integer = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_ || !isDigit(*p_)) {
            fail("a bad number");
            return false;
        }
        while (p_ < end_ && isDigit(*p_)) ++p_;
        integer = false;
    }
    // The minimum has no positive counterpart: 9223372036854775808 without a minus reaches this
    // sum but cannot be negated.
    if (integer && !negative && sum == lowest) fits = false;
    integer = integer && fits;
    if (integer) value = negative ? sum : -sum;
    return true;
}

}  // namespace platform::records
