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

DecodeResult decode(std::string_view bytes, const DecodeOptions& options) {
    if (bytes.empty()) return {nullptr, "picture file is empty"};
    if (bytes.size() > options.limits.maxBytes) return {nullptr, "picture file is larger than allowed"};
    switch (sniff(bytes)) {
        case Format::Jpeg: return detail::decodeJpeg(bytes, options);
        case Format::Png: return detail::decodePng(bytes, options);
        case Format::Unknown: break;
    }
    return {nullptr, "picture file is neither JPEG nor PNG"};
}

}  // namespace platform::pictures
