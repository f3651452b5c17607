/*
 * Computes where a window fits on a display and keeps its last place in a small JSON file.
 * fitWindow() sizes and centres a new window, and keepOnScreen() corrects a remembered one, using
 * the same fit when it is too large. Loading rejects unusable files, so callers get either a
 * plausible place or none.
 */
#include "platform/desktop/window_place.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/render/renderer.h"

namespace platform::desktop {

namespace {
// What window managers' title bars and frames take above and below the drawing area.
constexpr int kFrameRoom = 48;
constexpr int kSmallest = 160;  // no window shrinks below this height
}  // namespace

WindowPlace fitWindow(const WindowPlace& usable, int wantW, int wantH) {
    // With 960 wanted and 768 usable, the height becomes 768 - 48 = 720; the width below then
    // follows the canvas's proportions.
    int h = std::min(wantH, std::max(kSmallest, usable.h - kFrameRoom));
    int w = std::min(wantW, static_cast<int>(h * render::kCanvas.w / render::kCanvas.h));
    h = std::min(h, render::portraitHeightFor(w));
    WindowPlace p{0, 0, w, h};
    p.x = usable.x + std::max(0, (usable.w - w) / 2);
    p.y = usable.y + std::max(0, (usable.h - h) / 2);
    return p;
}

WindowPlace keepOnScreen(const WindowPlace& place, const WindowPlace& usable) {
    WindowPlace p = place;
    if (p.h > usable.h - kFrameRoom || p.w > usable.w) {
        WindowPlace fit = fitWindow(usable, std::min(p.w, usable.w), p.h);
        p.w = fit.w;
        p.h = fit.h;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. In a 1920-wide area at 0, a 540-wide window at x = 1700 moves to 1380.
    p.x = std::clamp(p.x, usable.x, std::max(usable.x, usable.x + usable.w - p.w));
    p.y = std::clamp(p.y, usable.y, std::max(usable.y, usable.y + usable.h - p.h));
    return p;
}

std::optional<WindowPlace> loadWindowPlace(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // With exceptions off, bad JSON gives a discarded value, which is no object, so it ends in the
    // same warning as missing keys.
    auto j = nlohmann::json::parse(text, nullptr, false);
    auto whole = [&j](const char* k) { return j.is_object() && j.contains(k) && j[k].is_number_integer(); };
    if (!whole("x") || !whole("y") || !whole("w") || !whole("h")) {
        spdlog::warn("window: {} holds no window place; the window opens where it fits", file.string());
        return std::nullopt;
    }
    WindowPlace p{j["x"].get<int>(), j["y"].get<int>(), j["w"].get<int>(), j["h"].get<int>()};
    if (p.w < 1 || p.h < 1 || p.w > 16384 || p.h > 16384) return std::nullopt;
    return p;
}

bool saveWindowPlace(const std::filesystem::path& file, const WindowPlace& p) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto part = file;
    // Written beside the target and renamed over it, so a failed write leaves the earlier place
    // file as it was.
    part += ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << nlohmann::json{{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}}.dump() << '\n';
        if (!out) return false;
    }
    std::filesystem::rename(part, file, ec);
    return !ec;
}

}  // namespace platform::desktop
