// The shop's reply envelopes: any bytes give a record or nullopt.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/net/records/envelopes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto list = platform::PhotoData::CreateFromJSON(text)) {
        for (const auto& r : list->data) (void)r.img1.size();
    }
    (void)platform::PhotoData1::CreateFromJSON(text);
    (void)platform::PhotoData3::CreateFromJSON(text);
    return 0;
}
