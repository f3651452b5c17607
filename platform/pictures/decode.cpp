/*
 * Recognises a picture file by its leading bytes, reads its claimed size from the header, and
 * hands the whole file to the matching decoder. Both the size lookup and the decoding branch on
 * the same signature test. Files that match neither signature give an empty size or an error
 * result.
 */
#include "platform/pictures/decode.h"

#include "platform/pictures/formats.h"

namespace platform::pictures {

Format sniff(std::string_view b) {
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
        static_cast<unsigned char>(b[2]) == 0xFF)
        return Format::Jpeg;
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8) {
        bool png = true;
        for (int i = 0; i < 8; ++i) png = png && static_cast<unsigned char>(b[i]) == kPng[i];
        if (png) return Format::Png;
    }
    return Format::Unknown;
}

namespace {
unsigned byteAt(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
// Does no bounds check: the caller must know that i + 1 lies inside the data.
unsigned be16(std::string_view b, std::size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
}  // namespace

Size headerSize(std::string_view b) {
    switch (sniff(b)) {
        case Format::Png: {
            // The signature, then IHDR: length, type, width, height (big-endian).
            if (b.size() < 24 || b.substr(12, 4) != "IHDR") return {};
            // Bytes 00 00 02 58 at offset 16 give a width of 600. The 24 bytes required above
            // cover both fields.
            const unsigned long w = static_cast<unsigned long>(be16(b, 16)) << 16 | be16(b, 18);
            const unsigned long h = static_cast<unsigned long>(be16(b, 20)) << 16 | be16(b, 22);
            // Larger values would not fit the int fields of Size.
            if (w > 0x7fffffff || h > 0x7fffffff) return {};
            return {static_cast<int>(w), static_cast<int>(h)};
        }
        case Format::Jpeg: {
            // Marker segments after SOI up to the first frame header (SOF0..SOF15 but
            // DHT, JPG and DAC): precision, then height and width.
            std::size_t i = 2;
            // Four bytes are the marker and its length field. Each turn returns or moves i
            // forward, so the loop ends on any input.
            while (i + 4 <= b.size()) {
                if (byteAt(b, i) != 0xFF) return {};
                const unsigned marker = byteAt(b, i + 1);
                if (marker == 0xFF) {  // fill byte
                    ++i;
                    continue;
                }
                if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
                    i += 2;
                    continue;
                }
                if (marker == 0xD9 || marker == 0xDA) return {};  // image ended or data began first
                const std::size_t length = be16(b, i + 2);
                // The length counts its own two bytes, so a smaller value is malformed.
                if (length < 2) return {};
                const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                if (frame) {
                    // Seven bytes cover length, precision, height and width; the last one read is
                    // at i + 8.
                    if (length < 7 || i + 9 > b.size()) return {};
                    return {static_cast<int>(be16(b, i + 7)), static_cast<int>(be16(b, i + 5))};
                }
                // A segment at 2 with length 16 puts the next marker at 20.
                i += 2 + length;
            }
            return {};
        }
        case Format::Unknown: break;
    }
    return {};
}

DecodeResult decode(std::string_view bytes, const DecodeOptions& options) {
    if (bytes.empty()) return {nullptr, "picture file is empty"};
    // Both size checks come before any byte is looked at.
    if (bytes.size() > options.limits.maxBytes) return {nullptr, "picture file is larger than allowed"};
    switch (sniff(bytes)) {
        case Format::Jpeg: return detail::decodeJpeg(bytes, options);
        case Format::Png: return detail::decodePng(bytes, options);
        case Format::Unknown: break;
    }
    return {nullptr, "picture file is neither JPEG nor PNG"};
}

}  // namespace platform::pictures
