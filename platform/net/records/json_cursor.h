#pragma once
// A strict JSON pull reader over a reply body in place. It holds nothing but the read
// position and the open containers, so a reply costs what the caller keeps of it: a
// value the caller has no use for is checked and stepped over, never stored. Any
// departure from JSON (RFC 8259, UTF-8 only, nesting up to kMaxDepth) fails the cursor,
// and every later call then returns false or does nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::records {

class JsonCursor {
public:
    static constexpr std::size_t kMaxDepth = 1024;
    enum class Kind { Object, Array, String, Number, True, False, Null, Invalid };

    explicit JsonCursor(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    bool failed() const { return failed_; }
    const char* error() const { return error_; }
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

    // The kind of the next value (white space skipped); nothing is consumed.
    Kind peek();

    // An object: enter it, then call nextMember() until it returns false, which consumes
    // the closing brace. After a true, the member's value must be read or skipped.
    bool enterObject();
    bool nextMember(std::string& key);
    // An array likewise: nextElement() true means a value follows.
    bool enterArray();
    bool nextElement();

    // Values. Each consumes one value of its kind and fails the cursor on any other.
    bool readString(std::string& out);
    // A number; true with the value when it is an integer within 64 bits (no fraction,
    // no exponent), false (cursor still good) for any other valid number.
    bool readInteger(std::int64_t& out);
    void skipValue();

    // Only white space is left.
    bool finish();

private:
    void fail(const char* why);
    void skipSpace();
    bool literal(std::string_view word);
    bool scanString(std::string* out);
    bool scanNumber(bool& integer, std::int64_t& value);
    bool escape(std::string* out);
    bool utf8(std::string* out);
    bool enter(char open);
    bool nextItem(char close);

    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<bool> first_;  // per open container: no item read yet
    std::string skippedKey_;
    bool failed_ = false;
    const char* error_ = "";
};

}  // namespace platform::records
