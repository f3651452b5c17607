// Downloaded picture files: decoded full size under small limits, and scaled to a place
// as the app shows them, with a budget; every refusal must be clean.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pictures/budget.h"
#include "platform/pictures/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::pictures;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PictureBudget budget(8u << 20);
    {
        DecodeOptions o;
        o.limits.maxPixels = 1u << 20;
        o.limits.maxWorkingBytes = 32u << 20;
        o.budget = &budget;
        auto full = decode(bytes, o);
        if (full && full.picture->pixels.size() != static_cast<std::size_t>(full.picture->width) * full.picture->height)
            std::abort();
    }
    {
        DecodeOptions o;
        o.shown = {37, 21};
        o.limits.maxWorkingBytes = 32u << 20;
        o.budget = &budget;
        auto shown = decode(bytes, o);
        if (shown && (shown.picture->width <= 0 || shown.picture->height <= 0)) std::abort();
    }
    if (budget.used() != 0) std::abort();  // every reservation went back with its picture
    return 0;
}
