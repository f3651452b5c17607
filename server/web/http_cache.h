#pragma once
// Conditional and partial GETs of the shop's files and pictures: validators
// (ETag, Last-Modified), "304 Not Modified" and single byte ranges.
#include "http/http_server.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shop::web {

// What identifies one version of a file or picture.
struct Validators {
    std::string etag;           // with its quotes, e.g. "\"3f2a...\""
    std::int64_t modified = 0;  // seconds since 1970; 0 when unknown
};

// A strong ETag for content held in memory: its 128-bit BLAKE2b, so that every shop
// process serving the same bytes gives the same tag.
std::string contentTag(std::string_view bytes);
// A strong ETag for a file: its size and modification time in nanoseconds.
std::string fileTag(std::uint64_t size, std::int64_t modifiedNanoseconds);

// "Sun, 06 Nov 1994 08:49:37 GMT" and back; nullopt for anything else.
std::string httpDate(std::int64_t unixSeconds);
std::optional<std::int64_t> parseHttpDate(std::string_view text);

// True when an If-None-Match value names `etag` (weak comparison, as the field asks) or is "*".
bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag);

struct Slice {
    std::uint64_t first = 0, length = 0;
};

// Decides the reply to `req` for a representation of `size` bytes with `v`: sets the
// status (200, 206, 304 or 416) and the header fields of `res`, and returns the part of
// the representation to send (none for 304 and 416).
std::optional<Slice> answer(const http::HttpRequest& req, const Validators& v, std::uint64_t size, http::HttpResponse& res);

}  // namespace shop::web
