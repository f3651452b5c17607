#pragma once
// The demo shop's AR content, made here rather than downloaded: a textured box model
// as binary glTF, a short clip, and the AR scenes in the app's scene format (the kit
// model and the narration are made at build time, see embedded_media.h).
#include <string>

namespace shop::seed {

// A box of the given size in metres whose six faces show `texturePng`.
std::string makeBoxModel(float width, float height, float depth, const std::string& texturePng);
// A mono 16-bit WAV of a short soft tone.
std::string makeChime(double seconds = 0.35, double hertz = 880);

// The markers bundle's scene, the development screen's second path: a plain view whose
// back leads to that screen; `title` is shown on it.
std::string arMarkersScene(const std::string& title);

// The names, inside one bundle, of the files its AR scenes show and play.
struct ArSceneFiles {
    std::string kit = "models/kit.glb";
    std::string marker = "models/marker.glb";
    std::string spotSound = "models/spot_sound.glb";
    std::string spotPlaying = "models/spot_playing.glb";
    std::string spotWeb = "models/spot_web.glb";
    std::string clip = "audio/narration.ogg";
};
// Where the two AR scenes lie inside a bundle; each offers the other as a placement style.
inline constexpr const char* kPlaceScenePath = "scenes/arview.json";
inline constexpr const char* kIndicatorScenePath = "scenes/arindicator.json";
// The AR scene over the 3D view: tap to place, turn, move, pinch, re-texture, the touch
// spots with the narration, and the capture; `title` is shown in its top bar.
std::string arPlaceScene(const std::string& title, const ArSceneFiles& files);
// The same model placed at an indicator that follows the centre of the screen.
std::string arIndicatorScene(const std::string& title, const ArSceneFiles& files);

}  // namespace shop::seed
