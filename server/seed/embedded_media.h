#pragma once
// Files made at build time and compiled into the shop (see server/CMakeLists.txt). Each
// is empty when the build could not make it.
#include <string_view>

namespace shop::seed::embedded {

std::string_view kitModel();     // the landmark kit, binary glTF
std::string_view markerModel();  // the placement indicator's ring, binary glTF
std::string_view narration();    // the spoken narration, Ogg Vorbis
std::string_view appPackage();   // the app page's download, a gzipped tar

}  // namespace shop::seed::embedded
