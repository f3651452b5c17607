#pragma once
// A glTF 2.0 model read into memory: triangles with their node transforms applied,
// materials and decoded images, ready for upload.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/pictures/budget.h"

namespace platform::gfx {

struct ModelData {
    struct Part {
        std::vector<float> vertices;        // x y z, nx ny nz, u v
        std::vector<std::uint32_t> indices; // triangles
        int material = -1;
    };
    // How a material's alpha (base colour factor times texture) is read, as glTF 2.0
    // defines it: ignored, a cut-off between drawn and not drawn, or a blend.
    enum class AlphaMode { Opaque, Mask, Blend };
    struct Material {
        std::string name;
        glm::vec4 color{1};  // base colour factor, linear
        int image = -1;      // base colour image
        AlphaMode alphaMode = AlphaMode::Opaque;
        float alphaCutoff = 0.5f;  // Mask only
        bool doubleSided = false;  // otherwise faces seen from behind are not drawn
    };
    struct Image {
        std::string name;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;  // sRGB-encoded, rows top first
        pictures::PictureBudget::Reservation held;  // the pixels, in the budget they were read under
    };
    std::vector<Part> parts;
    std::vector<Material> materials;
    std::vector<Image> images;
    glm::vec3 boundsMin{0}, boundsMax{0};

    int imageNamed(const std::string& name) const;
    int materialNamed(const std::string& name) const;
};

// Reads a .gltf (with its buffers and images beside it, or embedded) or a .glb file.
// Files it names must stay inside the model's folder. Null, with `error` set, on failure.
// A texture's size is judged from its file's header before it is decoded; with a
// `budget`, its pixels are reserved there first and stay reserved while the model lives,
// and a model whose textures the budget cannot hold is refused.
std::shared_ptr<const ModelData> loadModel(const std::filesystem::path& file, std::string& error,
                                           pictures::PictureBudget* budget = nullptr);
// The same for a binary glTF (.glb) in memory, as content bundles carry it; it may name
// no outside file at all. `name` goes into error messages.
std::shared_ptr<const ModelData> loadModelFromMemory(const std::vector<std::uint8_t>& glb, const std::string& name,
                                                     std::string& error, pictures::PictureBudget* budget = nullptr);

}  // namespace platform::gfx
