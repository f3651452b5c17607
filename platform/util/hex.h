#pragma once
// One hexadecimal digit, either case, as content hashes, JSON escapes and percent
// escapes spell them.
namespace platform {

// 0..15, or -1 for anything that is not a hexadecimal digit.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace platform
