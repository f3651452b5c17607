// Materials' alpha as glTF defines it, read off real pixels: an opaque material ignores
// its alpha, a mask cuts at its cut-off, a blend lets the floor through, and a face seen
// from behind is drawn only for a double-sided material.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/gfx/model_data.h"
#include "tests/view3d/view_fixture.h"

using namespace view3d_test;
namespace fs = std::filesystem;

namespace {

// Packs three bytes into a 24-bit number and writes it as four 6-bit digits. A last group of one
// byte ends in "==", one of two bytes in "=": "M" is 0x4D0000, whose digits 19 and 16 give "TQ==".
std::string base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // The cast to an unsigned byte matters: a negative char would spread its sign over the
        // higher bits and spoil the other digits.
        std::uint32_t v = std::uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) v |= std::uint8_t(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= std::uint8_t(in[i + 2]);
        out += t[(v >> 18) & 63];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? t[v & 63] : '=';
    }
    return out;
}

// A 0.6 m square lying 1 cm over the floor, red at half alpha; `facingUp` winds it
// counter-clockwise seen from above, otherwise from below.
std::shared_ptr<const platform::gfx::ModelData> square(const nlohmann::json& material, bool facingUp) {
    const float h = 0.3f, y = 0.01f;
    const float pos[] = {-h, y, -h, h, y, -h, h, y, h, -h, y, h};
    // The normals point up for both windings, so `facingUp` changes only which side counts as the
    // front.
    const float nrm[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    // Corners 0, 3, 2 run counter-clockwise seen from above: the edges (0, 0, 2h) and (2h, 0, 2h)
    // have a cross product along +Y.
    const std::uint16_t up[] = {0, 3, 2, 0, 2, 1};
    const std::uint16_t down[] = {0, 1, 2, 0, 2, 3};
    std::string bin(reinterpret_cast<const char*>(pos), sizeof pos);
    bin.append(reinterpret_cast<const char*>(nrm), sizeof nrm);
    // Both index lists are six 16-bit numbers, so `sizeof up` fits either. The buffer is then 48 +
    // 48 + 12 = 108 bytes, and the view offsets 0, 48 and 96 below must follow this order.
    bin.append(reinterpret_cast<const char*>(facingUp ? up : down), sizeof up);
    using J = nlohmann::json;
    // J::array forces a list where bare braces holding a name and a value would become an object.
    J gltf = {{"asset", {{"version", "2.0"}}},
              {"scene", 0},
              {"scenes", J::array({{{"nodes", {0}}}})},
              {"nodes", J::array({{{"mesh", 0}}})},
              {"meshes", J::array({{{"primitives", J::array({{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}},
                                                              {"indices", 2},
                                                              {"material", 0}}})}}})},
              {"materials", J::array({material})},
              {"buffers", J::array({{{"byteLength", bin.size()}, {"uri", "data:application/octet-stream;base64," + base64(bin)}}})},
              {"bufferViews", J::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 48}},
                                        {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 48}},
                                        {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 12}}})},
              {"accessors", J::array({{{"bufferView", 0}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"},
                                       {"min", {-h, y, -h}}, {"max", {h, y, h}}},
                                      {{"bufferView", 1}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
                                      {{"bufferView", 2}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}}})}};
    // The process id keeps test processes running side by side from overwriting each other's file.
    const fs::path file = fs::temp_directory_path() / ("alpha-square-" + std::to_string(::getpid()) + ".gltf");
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // loadModel reads it.
    std::ofstream(file) << gltf.dump();
    std::string error;
    auto model = platform::gfx::loadModel(file, error);
    fs::remove(file);
    // A fatal assertion can't be used in a function that returns a value, so a failed load is
    // reported here and the null pointer still goes back to the caller.
    EXPECT_TRUE(model) << error;
    return model;
}

nlohmann::json red(const char* mode, double cutoff = 0.5, bool doubleSided = false) {
    nlohmann::json m = {{"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.0, 0.0, 0.5}}}},
                        {"alphaMode", mode},
                        {"doubleSided", doubleSided}};
    // The cut-off is written for a mask alone; with other modes the argument has no effect.
    if (std::string(mode) == "MASK") m["alphaCutoff"] = cutoff;
    return m;
}

TEST(AlphaModes, EachModeAsGltfDefinesIt) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    f.frames(1);
    // From 1.5 m up and one degree off straight down, the middle of the view meets the floor about
    // 2.6 cm from the origin, well inside the square's 30 cm half-width.
    f.tracking()->setPose({0, 1.5f, 0}, 0, -89);
    auto* node = f.node("world/model");
    node->get<platform::gfx::Spatial>()->position = {0, 0, 0};
    auto* model = node->get<platform::gfx::Model>();
    // A shadow would darken the floor around and under the square, and the cases that expect floor
    // colour would no longer match the bare floor.
    model->castsShadow = false;

    // The floor alone, and the square drawn fully, as the two ends to compare with.
    node->setActive(false);
    f.frames(1);
    ASSERT_NE(f.composer(), nullptr) << "no headless GL";
    const Px floor = f.at(270, 480);
    node->setActive(true);
    model->data = square(red("OPAQUE"), true);
    f.frames(1);
    // Taken from the same pixel and pose as `floor`, so the two differ only by the square.
    const Px solid = f.at(270, 480);
    EXPECT_GT(solid.r, solid.g + 80) << "an opaque square is red";
    EXPECT_LT(solid.g, 40) << "and hides the floor whatever its alpha";

    struct Case {
        const char* name;
        nlohmann::json material;
        bool facingUp;
        enum { Solid, Floor, Half, LitFromBehind } expect;
    } cases[] = {
        {"a mask under its cut-off is not drawn", red("MASK", 0.6), true, Case::Floor},
        {"a mask over its cut-off is drawn whole", red("MASK", 0.4), true, Case::Solid},
        {"a blend shows half of each", red("BLEND"), true, Case::Half},
        {"a face seen from behind is hidden", red("OPAQUE"), false, Case::Floor},
        {"unless the material is double-sided", red("OPAQUE", 0.5, true), false, Case::LitFromBehind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->data = square(c.material, c.facingUp);
        f.frames(1);
        const Px p = f.at(270, 480);
        // The back is lit differently from the front, so `solid` is no measure for it; only a
        // clear red with little green is asked, and the comparison below is skipped.
        if (c.expect == Case::LitFromBehind) {
            // Its back, turned from the sun, is drawn in a darker red of its own.
            EXPECT_GT(p.r, p.g + 60);
            EXPECT_LT(p.g, 40);
            continue;
        }
        // At alpha 0.5 a blend is the mean of both ends: with 200 in `solid` and 100 in `floor` it
        // wants 150, and 138 to 162 passes.
        const Px want = c.expect == Case::Solid ? solid : c.expect == Case::Floor ? floor : Px{(solid.r + floor.r) / 2, (solid.g + floor.g) / 2, (solid.b + floor.b) / 2};
        EXPECT_NEAR(p.r, want.r, 12);
        EXPECT_NEAR(p.g, want.g, 12);
        EXPECT_NEAR(p.b, want.b, 12);
    }
}

}  // namespace
