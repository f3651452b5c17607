/*
 * Answers conditional and partial GETs from two validators, an entity tag and a modification time.
 * A caller builds the tag with contentTag or fileTag and passes it to answer, which writes the
 * caching headers, tests If-None-Match or If-Modified-Since, and then looks at Range. The returned
 * slice is what the caller must send; without one the status is already 304 or 416 and no content
 * follows. Malformed dates and ranges lead to more being sent, not to an error.
 */
#include "web/http_cache.h"

#include <sodium.h>

#include <charconv>
#include <cstdio>
#include <ctime>

namespace shop::web {

namespace {

// Pictures and bundles change only when the shop is seeded anew or a file is replaced;
// an hour of reuse without asking, then a revalidation by ETag.
constexpr const char* kCacheControl = "public, max-age=3600";

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view opaque(std::string_view tag) { return tag.starts_with("W/") ? tag.substr(2) : tag; }

// The whole text must be decimal digits: from_chars takes no sign or blank for an unsigned type,
// and the end check refuses leftovers as in "12x". A value too large for 64 bits gives nullopt as
// well.
std::optional<std::uint64_t> number(std::string_view s) {
    std::uint64_t v = 0;
    if (s.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

enum class RangeKind { None, One, Unsatisfiable };

// One "bytes=" range of the Range field. Anything this shop does not serve (other units,
// several ranges, bad syntax) is None: the field is then ignored and the whole sent.
RangeKind parseRange(std::string_view field, std::uint64_t size, Slice& out) {
    field = trimmed(field);
    if (!field.starts_with("bytes=")) return RangeKind::None;
    std::string_view spec = trimmed(field.substr(6));
    if (spec.find(',') != std::string_view::npos) return RangeKind::None;
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeKind::None;
    auto firstText = trimmed(spec.substr(0, dash)), lastText = trimmed(spec.substr(dash + 1));
    if (firstText.empty()) {  // the last N bytes
        auto n = number(lastText);
        if (!n) return RangeKind::None;
        // "bytes=-0" asks for nothing, and an empty representation has no last byte to give.
        if (*n == 0 || size == 0) return RangeKind::Unsatisfiable;
        // A suffix longer than the content means the whole of it: with size 1000, "bytes=-300"
        // gives {700, 300} and "bytes=-5000" gives {0, 1000}.
        const std::uint64_t length = *n < size ? *n : size;
        out = {size - length, length};
        return RangeKind::One;
    }
    auto first = number(firstText);
    if (!first) return RangeKind::None;
    // Size 0 is set apart because size - 1 would wrap round to a huge number; the check of first
    // against size then reports the range as unsatisfiable.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        auto l = number(lastText);
        if (!l || *l < *first) return RangeKind::None;
        // An end past the last byte is cut back, not refused: with size 1000, "bytes=900-4000"
        // becomes {900, 100}.
        if (*l < last) last = *l;
    }
    if (*first >= size) return RangeKind::Unsatisfiable;
    out = {*first, last - *first + 1};
    return RangeKind::One;
}

// If-Range: the range applies only to the version the client already holds part of.
bool rangeStillApplies(std::string_view ifRange, const Validators& v) {
    ifRange = trimmed(ifRange);
    if (ifRange.empty()) return true;
    // A weak tag begins with W, so it misses this branch, fails to parse as a date and leaves the
    // range unused.
    if (ifRange.front() == '"') return ifRange == v.etag;  // strong comparison
    auto date = parseHttpDate(ifRange);
    return date && v.modified != 0 && *date == v.modified;
}

}  // namespace

std::string contentTag(std::string_view bytes) {
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    // Two digits for each byte plus the ending NUL that sodium_bin2hex writes, 33 characters here.
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return "\"" + std::string(hex) + "\"";
}

std::string fileTag(std::uint64_t size, std::int64_t modifiedNanoseconds) {
    char buf[64];
    // Both numbers are in hex: size 255 and time 4096 give "ff-1000", quotes included. Two 64-bit
    // values need at most 32 digits, so the buffer is large enough.
    std::snprintf(buf, sizeof buf, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(modifiedNanoseconds));
    return buf;
}

std::string httpDate(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // HTTP dates use English names whatever the locale, which strftime would follow; hence the
    // fixed tables.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    text = trimmed(text);
    // The one form senders must use (IMF-fixdate): 29 characters.
    if (text.size() != 29 || text[3] != ',' || text.substr(26) != "GMT") return std::nullopt;
    std::tm tm{};
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        auto v = number(text.substr(at, n));
        if (!v) return false;
        out = static_cast<int>(*v);
        return true;
    };
    int year = 0;
    if (!digits(5, 2, tm.tm_mday) || !digits(12, 4, year) || !digits(17, 2, tm.tm_hour) || !digits(20, 2, tm.tm_min) ||
        !digits(23, 2, tm.tm_sec))
        return std::nullopt;
    // Stays -1 when no month name matches, which the range check below turns into nullopt.
    tm.tm_mon = -1;
    for (int m = 0; m < 12; ++m)
        if (text.substr(8, 3) == months[m]) tm.tm_mon = m;
    // Second 60 is let through for a leap second; timegm carries it into the next minute.
    if (tm.tm_mon < 0 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
        return std::nullopt;
    tm.tm_year = year - 1900;
    return static_cast<std::int64_t>(timegm(&tm));
}

bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag) {
    ifNoneMatch = trimmed(ifNoneMatch);
    if (ifNoneMatch == "*") return true;
    while (!ifNoneMatch.empty()) {
        auto comma = ifNoneMatch.find(',');
        // Without a comma, find gives npos and substr takes the rest. For the list "a", W/"b" and
        // the etag "b", the first round misses and the second hits, because opaque drops the W/ on
        // either side.
        auto tag = trimmed(ifNoneMatch.substr(0, comma));
        if (!tag.empty() && opaque(tag) == opaque(etag)) return true;
        // Needed to end the loop: npos + 1 is 0, so the remove_prefix below would take nothing
        // away.
        if (comma == std::string_view::npos) break;
        ifNoneMatch.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<Slice> answer(const http::HttpRequest& req, const Validators& v, std::uint64_t size, http::HttpResponse& res) {
    // The validators go out before the status is decided, so a 304 or 416 carries them too.
    res.headers.emplace_back("ETag", v.etag);
    if (v.modified != 0) res.headers.emplace_back("Last-Modified", httpDate(v.modified));
    res.headers.emplace_back("Cache-Control", kCacheControl);
    res.headers.emplace_back("Accept-Ranges", "bytes");

    // If-None-Match decides when present; If-Modified-Since only without it.
    bool unchanged = false;
    if (!req.ifNoneMatch.empty()) {
        unchanged = noneMatchHits(req.ifNoneMatch, v.etag);
    } else if (!req.ifModifiedSince.empty() && v.modified != 0) {
        auto since = parseHttpDate(req.ifModifiedSince);
        // Equal times count as unchanged. A date that does not parse leaves this false, and the
        // content is sent.
        unchanged = since && v.modified <= *since;
    }
    if (unchanged) {
        res.status = 304;
        return std::nullopt;
    }

    Slice slice{0, size};
    // When If-Range names another version, the Range field is passed over and the reply is a 200
    // with the whole, so the client does not join parts of two versions.
    if (!req.range.empty() && rangeStillApplies(req.ifRange, v)) {
        switch (parseRange(req.range, size, slice)) {
            case RangeKind::Unsatisfiable:
                res.status = 416;
                res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
                return std::nullopt;
            case RangeKind::One:
                res.status = 206;
                // Content-Range names the last byte inclusively: {200, 100} of 1000 gives "bytes
                // 200-299/1000". A range of kind One has a length of at least 1, so the
                // subtraction cannot wrap.
                res.headers.emplace_back("Content-Range", "bytes " + std::to_string(slice.first) + "-" +
                                                              std::to_string(slice.first + slice.length - 1) + "/" +
                                                              std::to_string(size));
                return slice;
            case RangeKind::None:
                slice = {0, size};
                break;
        }
    }
    res.status = 200;
    return slice;
}

}  // namespace shop::web
