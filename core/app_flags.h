#pragma once

namespace shop {

// How the app asks to be shown; the desktop window reads it.
struct DisplayFlags {
    bool fullScreen = false;
};

}  // namespace shop
