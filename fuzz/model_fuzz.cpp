// Binary glTF models as content bundles carry them: the chunk table, the document, and
// the accessors, views and buffers it points into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/model_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> glb(data, data + size);
    std::string error;
    const auto model = platform::gfx::loadModelFromMemory(glb, "fuzz.glb", error);
    if (!model) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (const auto& part : model->parts) {
        if (part.vertices.size() % 8 || part.indices.size() % 3) std::abort();
        for (std::uint32_t i : part.indices)
            if (i >= part.vertices.size() / 8) std::abort();  // every index names a vertex
    }
    for (const auto& image : model->images)
        if (image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4) std::abort();
    return 0;
}
