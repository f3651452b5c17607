/*
 * Captures the view with two tasks started together: one hides the interface for 1.5 seconds, the
 * other waits for the end of the frame, reads the picture and saves it to the gallery. Nothing but
 * timing links the two, so the interface has to be hidden before that frame is read.
 */
#include "media/ScreenshotTaker.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "platform/gallery/gallery_saver.h"
#include "platform/gfx/frame_grab.h"
#include "platform/loop/app_context.h"
#include "platform/scene/binder.h"

#ifndef SHOP_PRODUCT_NAME
#define SHOP_PRODUCT_NAME "Kit Shop"
#endif

namespace shop {

namespace {

// One gallery for the run: the user's pictures folder the app found ("picturesDir"), and a
// refused permission when the setting "galleryPermission" says "denied".
struct Gallery {
    std::unique_ptr<platform::gallery::GallerySaver> saver;
};

platform::gallery::GallerySaver& gallery(platform::AppContext& app) {
    // The folder and permission settings are read only when the saver is created; later changes to
    // them do not reach it.
    auto& g = app.state().get<Gallery>();
    if (!g.saver) {
        g.saver = std::make_unique<platform::gallery::GallerySaver>(app.settings().get("picturesDir"));
        if (app.settings().get("galleryPermission") == "denied")
            g.saver->setPermission(platform::gallery::Permission::Denied);
    }
    return *g.saver;
}

}  // namespace

void ScreenshotTaker::bind(platform::Binder& b) {
    b.field("canvas", canvas);
    b.field("placement", placement, platform::Binder::Optional);
    b.action("CaptureScreenshot", [this] { CaptureScreenshot(); });
}

std::string ScreenshotTaker::productName() const {
    std::string name = app().settings().get("appProductName");
    return name.empty() ? SHOP_PRODUCT_NAME : name;
}

std::string ScreenshotTaker::albumName(const std::string& product) { return product + " Captures"; }

std::string ScreenshotTaker::fileName(const std::string& product, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    // The stamp takes 19 characters with a four-digit year, plus the terminating null, so 32 bytes
    // leave room.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    // The number stays "{0}": the gallery saver picks the first free one.
    return product + "_Capture{0}_" + stamp + ".png";
}

void ScreenshotTaker::CaptureScreenshot() {
    // timecal goes first: it switches the canvas off before its own first wait, while the capture
    // begins by waiting for the end of the frame.
    startTask("timecal", timecal());
    startTask("TakeScreenshotAndSave", TakeScreenshotAndSave());
}

platform::Task ScreenshotTaker::timecal() {
    canvas->setActive(false);
    if (placement) placement->setActive(false);
    co_await platform::seconds(1.5);
    canvas->setActive(true);
    if (placement) placement->setActive(true);
}

platform::Task ScreenshotTaker::TakeScreenshotAndSave() {
    co_await platform::endOfFrame();
    platform::gfx::RgbImage picture;
    auto& grab = app().state().get<platform::gfx::FrameGrab>();
    // An unset reader and one that reports failure are treated alike: nothing is saved, and
    // timecal still brings the interface back.
    if (!grab.read || !grab.read(picture)) {
        spdlog::warn("screenshot: no rendered frame to read");
        co_return;
    }
    std::string product = productName();
    auto result = gallery(app()).savePicture(picture, albumName(product), fileName(product, now()));
    spdlog::info("Permission result: {}", platform::gallery::permissionName(result));
}

}  // namespace shop
