#pragma once
// Where the window opens: the place and size the user last gave it (kept in a small file
// of the settings folder), else a portrait window that fits the display's usable area
// (the screen without its panels), so no part of it starts off the screen.
#include <filesystem>
#include <optional>

namespace platform::desktop {

struct WindowPlace {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowPlace&) const = default;
};

// The first window on a display whose usable area is `usable`: at most `wantW` x `wantH`,
// as tall as fits with room for the title bar the window manager adds, the canvas's
// portrait aspect, centred.
WindowPlace fitWindow(const WindowPlace& usable, int wantW, int wantH);

// A remembered place moved (and shrunk, aspect kept) into `usable` where it would leave
// it: the display may have changed since.
WindowPlace keepOnScreen(const WindowPlace& place, const WindowPlace& usable);

// The file holds one JSON object {"x","y","w","h"}; nothing for a missing or broken file.
std::optional<WindowPlace> loadWindowPlace(const std::filesystem::path& file);
bool saveWindowPlace(const std::filesystem::path& file, const WindowPlace& place);

}  // namespace platform::desktop
