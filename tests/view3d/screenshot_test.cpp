// Captures of the AR view into the gallery album named after the app.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "media/ScreenshotTaker.h"
#include "platform/gallery/gallery_saver.h"
#include "tests/store/log_capture.h"
#include "tests/view3d/view_fixture.h"

namespace fs = std::filesystem;
using view3d_test::Px;

namespace {

// 12 June 2020, 14:05:09 UTC.
constexpr std::time_t kWhen = 1591970709;

struct CaptureFixture : view3d_test::ViewFixture {
    fs::path dir = fs::temp_directory_path() / ("capture_test_" + std::to_string(::getpid()));
    // File names use local time, so the zone is fixed for the whole process. The settings have to
    // be in place before a test opens a scene, and the folder is emptied in case an earlier run
    // left pictures there.
    CaptureFixture() {
        setenv("TZ", "UTC", 1);
        tzset();
        fs::remove_all(dir);
        settings.set("picturesDir", dir.string());
        settings.set("appProductName", "My Kit Shop");
    }
    ~CaptureFixture() { fs::remove_all(dir); }

    // Needs an open scene with a ScreenshotTaker in it. The clock is replaced at each call, so
    // presses made through here share one second.
    shop::ScreenshotTaker& taker() {
        auto* t = app->scene()->find<shop::ScreenshotTaker>();
        t->now = [] { return kWhen; };
        return *t;
    }
    fs::path album() const { return dir / "My Kit Shop Captures"; }
};

Px pixel(const platform::PicturePtr& pic, int x, int y) {
    // Rows follow one another without gaps: (40, 20) in a 540 wide picture is entry 20 x 540 + 40
    // = 10840. Red sits in bits 16 to 23, and the top byte is ignored.
    std::uint32_t p = pic->pixels[static_cast<std::size_t>(y) * pic->width + x];
    return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

}  // namespace

TEST(Capture, NamesFollowTheProductNameAndTheLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(shop::ScreenshotTaker::albumName("P"), "P Captures");
    // The {0} stays in the name as it is; the gallery puts the number in when it saves.
    EXPECT_EQ(shop::ScreenshotTaker::fileName("P", kWhen), "P_Capture{0}_2020-06-12_14-05-09.png");
    EXPECT_EQ(shop::ScreenshotTaker::fileName("My Kit Shop", kWhen), "My Kit Shop_Capture{0}_2020-06-12_14-05-09.png");
}

TEST(Capture, TwoPressesInOneSecondMakeTwoNumberedPicturesWithoutTheInterface) {
    CaptureFixture f;
    ASSERT_TRUE(f.open("arview"));
    // Looks almost straight down on the origin, where the model is put next, so it lies in the
    // middle of the picture.
    f.tracking()->setPose({0, 1.5f, 0}, 0, -89);
    f.node("world/model")->get<platform::gfx::Spatial>()->position = {0, 0, 0};
    f.frames(2);
    // Read before the press, while the interface is still drawn.
    Px barOnScreen = f.at(40, 20);

    store_test::LogCapture log;
    // Both presses come before a frame runs and carry the same time, so only the number keeps the
    // second from overwriting the first.
    f.taker().CaptureScreenshot();
    f.taker().CaptureScreenshot();
    EXPECT_FALSE(f.node("canvas")->activeSelf()) << "the interface hides at the press";
    f.frames(1);

    auto first = f.album() / "My Kit Shop_Capture1_2020-06-12_14-05-09.png";
    auto second = f.album() / "My Kit Shop_Capture2_2020-06-12_14-05-09.png";
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    EXPECT_NE(log.text().find("Permission result: Granted"), std::string::npos);

    auto pic = f.app->loadPicture(first.string());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 540);
    EXPECT_EQ(pic->height, 960);
    // Where the dark bar and the white button are on screen, the picture shows the room.
    Px bar = pixel(pic, 40, 20);
    EXPECT_GT(bar.r + bar.g + bar.b, barOnScreen.r + barOnScreen.g + barOnScreen.b + 60);
    Px button = pixel(pic, 270, 960 - 45 - 60);
    // A white button would add up to 765, well above the limit of 645.
    EXPECT_LT(button.r + button.g + button.b, 3 * 215) << "no capture button on the picture";
    EXPECT_TRUE(view3d_test::blueish(pixel(pic, 270, 480))) << "the model is on it";

    // The interface comes back 1.5 s after the press.
    f.run(1.4);
    EXPECT_FALSE(f.node("canvas")->activeSelf());
    f.run(0.2);
    EXPECT_TRUE(f.node("canvas")->activeSelf());
}

TEST(Capture, RefusedPermissionStoresNothingAndLogsTheResult) {
    CaptureFixture f;
    f.settings.set("galleryPermission", "denied");
    ASSERT_TRUE(f.open("arview"));
    f.frames(1);
    store_test::LogCapture log;
    f.taker().CaptureScreenshot();
    f.frames(1);
    EXPECT_NE(log.text().find("Permission result: Denied"), std::string::npos);
    // The album folder itself must not appear, not just the pictures.
    EXPECT_FALSE(fs::exists(f.album()));
}

TEST(GallerySaver, NumbersFillTheFirstFreePlaceAndNamesStayInTheAlbum) {
    auto dir = fs::temp_directory_path() / ("gallery_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    platform::gallery::GallerySaver saver(dir);
    platform::gfx::RgbImage pic{2, 1, {255, 0, 0, 0, 0, 255}};
    using platform::gallery::Permission;
    ASSERT_EQ(saver.savePicture(pic, "A b", "x{0}.png"), Permission::Granted);
    EXPECT_EQ(saver.lastFile(), dir / "A b" / "x1.png");
    saver.savePicture(pic, "A b", "x{0}.png");
    EXPECT_EQ(saver.lastFile(), dir / "A b" / "x2.png");
    // Leaves a gap below x2.png, so a counter that only went up would give x3.png.
    fs::remove(dir / "A b" / "x1.png");
    saver.savePicture(pic, "A b", "x{0}.png");
    EXPECT_EQ(saver.lastFile(), dir / "A b" / "x1.png") << "the smallest free number";

    // An album that climbs up, an album with a slash, a file that climbs up and an ending other
    // than .png. Each refusal also has to clear lastFile, which still held x1.png before the
    // first.
    for (auto [album, file] : {std::pair{"..", "x.png"}, {"a/b", "x.png"}, {"A b", "../x.png"}, {"A b", "x.bmp"}}) {
        saver.savePicture(pic, album, file);
        EXPECT_TRUE(saver.lastFile().empty()) << album << " " << file;
    }
    // This is where "../x.png" from the album "A b" would have landed.
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    fs::remove_all(dir);
}
