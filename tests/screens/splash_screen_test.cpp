// The start-up scene as a customer sees it, against a stored picture. Set
// UPDATE_SCREEN_REFERENCES=1 to write new references after a deliberate change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/render/app_binding.h"
#include "platform/render/png_picture.h"
#include "platform/render/renderer.h"
#include "tests/support/app_fixture.h"

using namespace platform;

namespace {

struct Difference {
    double meanPerChannel = 0;  // 0..255
    double farPixels = 0;       // share of pixels with a channel off by more than 48
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    std::size_t n = a.pixels.size();
    double sum = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int ca = (a.pixels[i] >> shift) & 0xFF, cb = (b.pixels[i] >> shift) & 0xFF;
            sum += std::abs(ca - cb);
            worst = std::max(worst, std::abs(ca - cb));
        }
        if (worst > 48) ++far;
    }
    d.meanPerChannel = sum / (n * 4.0);
    d.farPixels = static_cast<double>(far) / n;
    return d;
}

Picture snapshot(const render::Renderer& r) {
    Picture p;
    p.width = r.width();
    p.height = r.height();
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.pixels[static_cast<std::size_t>(y) * p.width], r.pixels() + y * r.stride(), p.width * 4);
    return p;
}

void expectMatchesReference(const std::string& name, const std::function<void(testing_support::AppFixture&)>& reach) {
    testing_support::AppFixture f;
    render::Renderer renderer(540, 960);
    render::InputRouter router;
    render::attachToApp(*f.app, router, renderer);
    reach(f);
    ASSERT_NE(f.app->scene(), nullptr);
    renderer.invalidate();
    renderer.render(*f.app->scene());
    Picture shot = snapshot(renderer);
    auto file = std::filesystem::path(REFERENCE_DIR) / (name + ".png");
    if (std::getenv("UPDATE_SCREEN_REFERENCES")) {
        ASSERT_TRUE(render::savePng(shot, file));
        GTEST_SKIP() << "wrote " << file;
    }
    auto ref = render::loadPng(file);
    ASSERT_NE(ref, nullptr) << "no reference picture " << file;
    ASSERT_EQ(ref->width, shot.width);
    ASSERT_EQ(ref->height, shot.height);
    auto d = compare(shot, *ref);
    // Font hinting may move a few edge pixels; a changed layout moves many.
    EXPECT_LT(d.meanPerChannel, 1.5) << name;
    EXPECT_LT(d.farPixels, 0.004) << name;
    // The comparison itself must notice a real change: a blank frame is far off.
    Picture blank = shot;
    std::fill(blank.pixels.begin(), blank.pixels.end(), 0xFFFFFFFFu);
    EXPECT_GT(compare(blank, *ref).farPixels, 0.01);
}

TEST(Screens, SplashNoConnectionMatchesItsReference) {
    expectMatchesReference("splash_offline", [](testing_support::AppFixture& f) {
        f.network.setReachable(false);
        ASSERT_TRUE(f.open("splash"));
        f.frames(3);
        ASSERT_TRUE(f.node("canvas/notconnection")->shown());
    });
}

}  // namespace
