#pragma once
// Downloaded picture files (JPEG or PNG bytes) as pictures. Every outside byte is
// untrusted: the size of the file, the picture's dimensions and the decoder's working
// memory are checked before any of it is taken, and a broken or hostile file gives an
// error, never a crash. A picture is decoded at the size it is shown at, never larger,
// so a small file that claims many pixels costs only what the screen shows of it.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pictures/shrink.h"
#include "platform/pictures/picture.h"

namespace platform::pictures {

class PictureBudget;

struct DecodeLimits {
    std::size_t maxBytes = 16u << 20;           // the encoded file
    int maxSide = 8192;                         // either dimension, in pixels
    std::size_t maxPixels = 24u * 1000 * 1000;  // width * height
    // The decoder's own tables (a progressive JPEG keeps every coefficient of the
    // full-size picture until its last scan): about 2 bytes per pixel and channel.
    std::size_t maxWorkingBytes = 160u << 20;
    int maxJpegScans = 100;                     // a file of endless tiny scans is refused
};

struct DecodeOptions {
    DecodeLimits limits;
    Size shown;                          // empty: full size
    PictureBudget* budget = nullptr;     // the picture's pixels are reserved from it
    const std::atomic<bool>* cancelled = nullptr;  // checked between rows
};

struct DecodeResult {
    PicturePtr picture;  // null on failure
    std::string error;   // English, for the log; empty on success
    // A job that downloaded its file (PictureDecoder::startDownload): the file never
    // came, so nothing was decoded; `error` says why.
    bool notDownloaded = false;
    explicit operator bool() const { return picture != nullptr; }
};

enum class Format { Unknown, Jpeg, Png };
Format sniff(std::string_view bytes);

// The dimensions a file's header claims (PNG's IHDR, a JPEG's frame header), read
// without decoding; {0, 0} when the header is not found.
Size headerSize(std::string_view bytes);

// Premultiplied ARGB32 pixels (platform::Picture's layout).
DecodeResult decode(std::string_view bytes, const DecodeOptions& options);
inline DecodeResult decode(std::string_view bytes, const DecodeLimits& limits = {}) {
    DecodeOptions o;
    o.limits = limits;
    return decode(bytes, o);
}

}  // namespace platform::pictures
