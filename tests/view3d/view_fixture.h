#pragma once
// The app with the real scene files and a headless front end, so frames are real pixels.
#include <memory>

#include "platform/ar/tracking/tracking_session.h"
#include "platform/desktop/front_end.h"
#include "platform/gfx/frame_composer.h"
#include "platform/gfx/spatial.h"
#include "tests/support/app_fixture.h"

namespace view3d_test {

struct Px {
    int r, g, b;
};

struct ViewFixture : testing_support::AppFixture {
    std::unique_ptr<platform::desktop::FrontEnd> front;

    explicit ViewFixture(int w = 540, int h = 960) {
        front = std::make_unique<platform::desktop::FrontEnd>(*app, /*headless=*/true, w, h);
        front->beforeFrame();  // the frame size reaches the app's screen info
    }
    ~ViewFixture() {
        app->scenes().close();
        front.reset();
    }

    platform::ar::TrackingSession* tracking() { return app->scene()->find<platform::ar::TrackingSession>(); }
    platform::gfx::FrameComposer* composer() { return front->frame().composer(); }

    Px at(int x, int y) {
        auto* row = front->frame().pixels() + static_cast<std::ptrdiff_t>(y) * front->frame().stride();
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
};

// Oak planks: red over green over blue, clearly.
inline bool woodish(Px p) { return p.r > p.g + 15 && p.g > p.b + 15 && p.r > 90; }
// The model's roof: a blue paint.
inline bool blueish(Px p) { return p.b > p.r + 60 && p.b > p.g + 20; }

}  // namespace view3d_test
