// The shop's form bodies and percent escapes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/form.h"

// Feeds raw bytes to the form parser, looks up fields when it accepts them, and percent-decodes
// the same bytes whether or not they parsed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto form = shop::http::Form::parse(body)) {
        (void)form->get("mobile");
        (void)form->getAny({"user_id", "userid"});
    }
    (void)shop::http::percentDecode(body);
    return 0;
}
