#pragma once

namespace shop {

// How the app asks to be shown. A phone's window would honour it; the desktop window is
// always a plain window, so nothing reads it there yet.
struct DisplayFlags {
    bool fullScreen = false;
};

}  // namespace shop
