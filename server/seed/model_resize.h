#pragma once
// Gives a binary glTF model the outer size of a product: each product's AR kit is the same
// pavilion drawn to the width, height and depth its page states.
#include <string>
#include <string_view>

namespace shop::seed {

// A product's size in centimetres, in the order its page writes it: width × depth × height.
struct ProductSize {
    long width = 0, depth = 0, height = 0;
};

// `glb` stretched along X, Y and Z so that its vertices span width, height and depth
// metres (normals follow, so the light falls as before). Empty when `glb` is not a binary
// glTF whose meshes hang straight under the scene (no node transforms) with float
// positions, or when a size is not positive.
std::string resizeModel(std::string_view glb, float width, float height, float depth);

}  // namespace shop::seed
