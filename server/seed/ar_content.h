#pragma once
// The demo shop's AR content, made here rather than downloaded: a textured box model
// as binary glTF, a short clip, and the AR scenes in the app's scene format.
#include <string>

namespace shop::seed {

// A box of the given size in metres whose six faces show `texturePng`.
std::string makeBoxModel(float width, float height, float depth, const std::string& texturePng);
// A mono 16-bit WAV of a short soft tone.
std::string makeChime(double seconds = 0.35, double hertz = 880);

enum class ArSceneKind {
    Product,  // the product page's AR view: back leads to the product again
    Planes,   // the development screen's plane view, which also loads its own model
    Markers,  // the development screen's second path: back leads to that screen
};
// The first scene of a bundle; `title` is shown on it.
std::string arScene(ArSceneKind kind, const std::string& title, const std::string& bundlePath);

}  // namespace shop::seed
