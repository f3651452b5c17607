#pragma once
// One decoder per file format; decode.cpp picks by the file's signature.
#include <optional>
#include <string_view>

#include "platform/pictures/budget.h"
#include "platform/pictures/decode.h"

namespace platform::pictures::detail {

DecodeResult decodeJpeg(std::string_view bytes, const DecodeOptions& options);
DecodeResult decodePng(std::string_view bytes, const DecodeOptions& options);

// Dimensions a decoder may allocate for.
inline const char* checkDimensions(long w, long h, const DecodeLimits& limits) {
    if (w <= 0 || h <= 0) return "picture has no pixels";
    if (w > limits.maxSide || h > limits.maxSide) return "picture is wider or taller than allowed";
    if (static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) > limits.maxPixels)
        return "picture has more pixels than allowed";
    return nullptr;
}

inline bool cancelled(const DecodeOptions& o) { return o.cancelled && o.cancelled->load(std::memory_order_relaxed); }

// The finished picture, carrying its reservation when there is a budget.
inline PicturePtr finishPicture(Picture picture, PictureBudget::Reservation reservation) {
    if (reservation) return holdWithReservation(std::move(picture), std::move(reservation));
    return std::make_shared<const Picture>(std::move(picture));
}

// Reserves the decoded picture's pixels; false when the budget cannot hold them.
inline bool reserveFor(const DecodeOptions& o, Size out, PictureBudget::Reservation& into) {
    if (!o.budget) return true;
    into = o.budget->reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    return static_cast<bool>(into);
}

inline constexpr const char* kBudgetSpent = "the picture budget is spent";
inline constexpr const char* kCancelled = "decoding was cancelled";

}  // namespace platform::pictures::detail
