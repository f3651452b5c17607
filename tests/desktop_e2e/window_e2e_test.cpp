// The app in a window on a 1366 x 768 virtual screen, read and driven through the X server
// as the desktop sees it: xwininfo and xprop for its place, title and icon, xdotool for the
// user's keys and xclip for what they copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/png_picture.h"
#include "tests/support/live_shop.h"
#include "tests/support/virtual_display.h"

using namespace testing_support;

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Geometry {
    int x = -1, y = -1, w = 0, h = 0;
};

struct Window : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("shop-window-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    VirtualDisplay display;
    LiveShop shop{dir / "shop"};

    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null && command -v xprop >/dev/null && command -v xclip >/dev/null") != 0)
            GTEST_SKIP() << "xdotool, xprop (x11-utils) and xclip are needed (scripts/install-deps.sh --tests)";
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(display.start(1366, 768)) << "Xvfb did not start";
        ASSERT_TRUE(shop.start());
    }
    void TearDown() override {
        shop.stop();
        if (!HasFailure()) std::filesystem::remove_all(dir);
    }
    // The app with a window, its data (and settings) in `data`.
    std::unique_ptr<LiveApp> windowed(const std::string& data) {
        auto app = std::make_unique<LiveApp>(shop, dir / data);
        app->headless = false;
        return app;
    }
    Geometry geometry(const std::string& id) {
        Geometry g;
        auto out = display.run("xwininfo -id " + id);
        if (!out) return g;
        std::smatch m;
        auto grab = [&](const char* label, int& v) {
            if (std::regex_search(*out, m, std::regex(std::string(label) + ":\\s+(-?\\d+)"))) v = std::stoi(m[1]);
        };
        grab("Absolute upper-left X", g.x);
        grab("Absolute upper-left Y", g.y);
        grab("Width", g.w);
        grab("Height", g.h);
        return g;
    }
    // The user's keys, as the X server delivers them to the window.
    void keys(const std::string& id, const std::string& names) {
        ASSERT_TRUE(display.run("xdotool key --window " + id + " --delay 60 " + names)) << names;
    }
};

TEST_F(Window, TheFirstWindowFitsASmallScreenAndKeepsThePlaceTheUserGaveIt) {
    auto app = windowed("data");
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitForScene("splash") || app->waitForScene("main"));
    std::string id = display.waitForWindow("shopclient");
    ASSERT_FALSE(id.empty());
    Geometry g = geometry(id);
    // The whole window on the 1366 x 768 screen, room left for a title bar, portrait 9:16.
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.y + g.h, 768);
    EXPECT_LE(g.h, 768 - 40);
    EXPECT_GE(g.h, 600);
    EXPECT_NEAR(double(g.w) / g.h, 9.0 / 16.0, 0.01);
    EXPECT_NEAR(g.x + g.w / 2, 1366 / 2, 2);

    // The user makes it smaller and moves it; Ctrl+Q ends the app, which keeps the place.
    ASSERT_TRUE(display.run("xdotool windowsize " + id + " 360 640 windowmove " + id + " 120 60"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    app->send("frames 2");
    // The window is gone before the keys are let go: xdotool's complaint is expected.
    display.run("xdotool key --window " + id + " ctrl+q 2>/dev/null");
    EXPECT_EQ(app->quit(), 0);
    EXPECT_NE(readAll(dir / "data" / "window.json").find("\"w\":360"), std::string::npos);

    auto again = windowed("data");
    ASSERT_TRUE(again->start());
    id = display.waitForWindow("shopclient");
    ASSERT_FALSE(id.empty());
    g = geometry(id);
    EXPECT_EQ(g.w, 360);
    EXPECT_EQ(g.h, 640);
    EXPECT_EQ(g.x, 120);
    EXPECT_EQ(g.y, 60);

    // A second start brings the running window up and ends at once, with a link or without.
    auto raised = [&] {
        std::string log = readAll(again->logFile());
        std::size_t n = 0;
        for (auto at = log.find("window raised for a later start"); at != std::string::npos;
             at = log.find("window raised for a later start", at + 1))
            ++n;
        return n;
    };
    for (std::string link : {"", "kitshop://open?main"}) {
        SCOPED_TRACE(link);
        const std::size_t before = raised();
        std::vector<std::string> argv{builtProgram("shopclient").string(), "--data-dir", (dir / "data").string()};
        if (!link.empty()) argv.push_back(link);
        ChildProcess second;
        ASSERT_TRUE(second.start(argv, (dir / "second.log").string()));
        EXPECT_EQ(second.stop(std::chrono::seconds(10)), 0);
        again->send("wait 0.3");
        EXPECT_EQ(raised(), before + 1);
    }
    EXPECT_EQ(again->quit(), 0);
}

TEST_F(Window, TitleAndIconAreTheDesktopEntrys) {
    auto app = windowed("data");
    ASSERT_TRUE(app->start());
    std::string id = display.waitForWindow("shopclient");
    ASSERT_FALSE(id.empty());

    std::string entry = readAll(SHOP_DESKTOP_ENTRY);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(entry, m, std::regex("\\nName\\[fa\\]=([^\\n]+)")));
    const std::string name = m[1];
    auto title = display.run("xprop -id " + id + " _NET_WM_NAME");
    ASSERT_TRUE(title);
    EXPECT_NE(title->find("\"" + name + "\""), std::string::npos) << *title;
    auto cls = display.run("xprop -id " + id + " WM_CLASS");
    ASSERT_TRUE(cls);
    EXPECT_NE(cls->find("\"shopclient\""), std::string::npos);  // the entry's StartupWMClass

    // The icon's pixels: width, height, then ARGB rows. The tile's rounded corner is clear,
    // its top edge the shop's orange, its middle the white box.
    auto icon = display.run("xprop -id " + id + " -notype -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON");
    ASSERT_TRUE(icon);
    ASSERT_NE(icon->find('='), std::string::npos) << "no icon: " << *icon;
    std::vector<unsigned long> v;
    std::string s = icon->substr(icon->find('=') + 1);
    for (std::size_t at = 0; at < s.size();) {
        std::size_t end = s.find(',', at);
        v.push_back(std::stoul(s.substr(at, end - at)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    ASSERT_GE(v.size(), 2u);
    const unsigned long w = v[0], h = v[1];
    ASSERT_EQ(w, 128u);
    ASSERT_EQ(v.size(), 2 + w * h);
    auto px = [&](unsigned x, unsigned y) { return v[2 + y * w + x]; };
    EXPECT_EQ(px(0, 0) >> 24, 0u);
    unsigned long top = px(64, 4);
    EXPECT_EQ(top >> 24, 255u);
    EXPECT_GT((top >> 16) & 0xff, 220u);
    EXPECT_LT(top & 0xff, 80u);
    unsigned long middle = px(64, 40);
    EXPECT_GT(middle & 0xff, 200u);  // the box's white top face
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(Window, CtrlVPastesWhatTheUserCopiedAndF11GoesFullScreen) {
    auto app = windowed("data");
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitForScene("main"));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));  // the home feed came in
    std::string id = display.waitForWindow("shopclient");
    ASSERT_FALSE(id.empty());
    const std::string field = "canvas/content/account/loginregister/scroll/panels/login/card/phone/field";
    auto tapped = app->send("tap canvas/tabbar/tabs/account");
    ASSERT_TRUE(tapped.value("ok", false)) << tapped.dump();
    tapped = app->send("tap " + field);
    ASSERT_TRUE(tapped.value("ok", false)) << tapped.dump();
    // Copied from a message with its line end, in Persian digits.
    // xclip stays behind to serve the selection: its output must not hold the pipe open.
    ASSERT_TRUE(display.run("printf '۰۹۱۲۱۲۳۴۵۶۷\\n' | xclip -selection clipboard -i >/dev/null 2>&1"));
    keys(id, "ctrl+v");
    EXPECT_TRUE(app->waitFor(field, "text", "09121234567")) << app->send("get " + field).dump();

    keys(id, "F11");
    app->send("frames 3");
    keys(id, "F11");
    app->send("frames 3");
    const std::string log = readAll(app->logFile());
    auto into = log.find("window: into full screen");
    ASSERT_NE(into, std::string::npos) << log;
    EXPECT_NE(log.find("window: out of full screen", into), std::string::npos);
    EXPECT_EQ(app->quit(), 0);
}

// Pixels of the focus ring's blue in the rows of the frame between canvas heights y0 and y1.
int ringPixels(const std::filesystem::path& shot, float y0, float y1) {
    auto pic = platform::render::loadPng(shot);
    if (!pic) return -1;
    const float scale = float(pic->width) / 1440;
    int count = 0;
    for (int y = std::max(0, int(y0 * scale)); y < std::min(pic->height, int(y1 * scale)); ++y)
        for (int x = 0; x < pic->width; ++x) {
            std::uint32_t p = pic->pixels[std::size_t(y) * pic->width + x];
            int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (std::abs(r - 20) < 30 && std::abs(g - 82) < 30 && std::abs(b - 219) < 30) ++count;
        }
    return count;
}

TEST_F(Window, TheLoginFormFromTheKeyboardAlone) {
    const std::string phone = "09127654321", password = "Secret-42x";
    ASSERT_FALSE(shop.registerCustomer(phone, password).empty());
    auto app = windowed("data");
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitForScene("main"));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    std::string id = display.waitForWindow("shopclient");
    ASSERT_FALSE(id.empty());
    auto focus = [&] {
        app->send("frames 2");
        auto j = app->send("focus");
        return j["path"].is_string() ? j["path"].get<std::string>() : std::string();
    };
    const std::string form = "canvas/content/account/loginregister/scroll/panels/login/";

    // Backwards from the start: the tab bar's last control (the leftmost), then the account tab.
    keys(id, "shift+Tab");
    EXPECT_EQ(focus(), "canvas/tabbar/tabs/favourites");
    keys(id, "shift+Tab");
    EXPECT_EQ(focus(), "canvas/tabbar/tabs/account");
    keys(id, "Return");
    ASSERT_TRUE(app->waitFor(form + "loginbtn", "shown", true));

    // On from the account tab: the last tab, round to the top bar right to left, then the
    // form from its top.
    std::vector<std::string> tour;
    for (int i = 0; i < 5; ++i) {
        keys(id, "Tab");
        tour.push_back(focus());
    }
    EXPECT_EQ(tour, (std::vector<std::string>{"canvas/tabbar/tabs/favourites", "canvas/topbar/menu", "canvas/topbar/ar",
                                              "canvas/topbar/search", form + "card/phone/field"}));
    ASSERT_TRUE(display.run("xdotool type --window " + id + " --delay 40 " + phone));
    keys(id, "Tab");
    EXPECT_EQ(focus(), form + "card/password/field");
    ASSERT_TRUE(display.run("xdotool type --window " + id + " --delay 40 " + password));
    EXPECT_EQ(app->send("get " + form + "card/phone/field")["text"], phone);
    keys(id, "Tab Tab Tab");  // the password's show switch, the forgotten password link
    EXPECT_EQ(focus(), form + "loginbtn");

    // The ring shows where the keyboard is: around the login button, not elsewhere.
    auto at = app->send("scrollto " + form + "loginbtn");
    ASSERT_TRUE(at.value("ok", false));
    const float cy = at["y"].get<float>();
    ASSERT_TRUE(app->send("screenshot " + (dir / "login.png").string()).value("ok", false));
    keys(id, "Tab");
    EXPECT_EQ(focus(), form + "register");
    ASSERT_TRUE(app->send("screenshot " + (dir / "register.png").string()).value("ok", false));
    keys(id, "shift+Tab");
    EXPECT_EQ(focus(), form + "loginbtn");
    EXPECT_GT(ringPixels(dir / "login.png", cy - 100, cy + 100), 200);
    EXPECT_EQ(ringPixels(dir / "register.png", cy - 100, cy + 100), 0);

    keys(id, "Return");
    EXPECT_TRUE(app->waitFor("canvas/content/account/1", "active", true));
    EXPECT_EQ(app->quit(), 0);
    // The frame with the ring, for a person to look at.
    if (const char* keep = std::getenv("SHOP_E2E_STEPS"))
        std::filesystem::copy_file(dir / "login.png", std::filesystem::path(keep) / "keyboard-login.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
