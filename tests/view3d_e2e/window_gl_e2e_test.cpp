// The app in a real window on a virtual X display: it draws through the window's own
// GLES 3 context, and the frame it shows holds the 3D view under the interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/render/png_picture.h"
#include "tests/support/live_shop.h"

namespace fs = std::filesystem;

TEST(WindowGl, TheWindowDrawsTheViewThroughItsOwnContext) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    auto dir = fs::temp_directory_path() / ("window_gl_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto shot = dir / "window.png";
    // Under the sanitizers the leak checker stays off for this one run: D-Bus and the X
    // display's GL driver (unloaded when SDL closes the window) keep blocks of their own;
    // the headless tests check the app's memory.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string env = "env -u SDL_VIDEODRIVER ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0 ";
    std::string command = env + "xvfb-run -a -s '-screen 0 800x1100x24' " +
                          testing_support::builtProgram("shopclient").string() +
                          " --scene arview --seconds 3 --size 540x960 --screenshot " + shot.string() + " --data-dir " +
                          (dir / "data").string() + " 2> " + (dir / "log.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir / "log.txt");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("drawn with GLES 3"), std::string::npos) << log.str();

    auto pic = platform::render::loadPng(shot);
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->width, 540);
    auto px = [&](int x, int y) { return pic->pixels[std::size_t(y) * pic->width + x]; };
    auto r = [](std::uint32_t p) { return int((p >> 16) & 0xff); };
    auto g = [](std::uint32_t p) { return int((p >> 8) & 0xff); };
    auto b = [](std::uint32_t p) { return int(p & 0xff); };
    std::uint32_t floor = px(80, 780);   // the oak floor near the phone
    EXPECT_TRUE(r(floor) > g(floor) + 15 && g(floor) > b(floor) + 15) << std::hex << floor;
    std::uint32_t bar = px(40, 20);      // the dark top bar over the wall
    EXPECT_LT(r(bar) + g(bar) + b(bar), 3 * 110);
    if (!HasFailure()) fs::remove_all(dir);
}
