#include "core/default_settings.h"

namespace shop {

std::map<std::string, std::string> defaultSettings() {
    return {
        // The shop API root; empty: start the embedded demo shop on loopback and use it.
        {"serverUrl", ""},
        // The key every request carries: set it for a real shop; the embedded demo shop
        // makes one for its data folder.
        {"apiKey", ""},
        // Sent in place of a device registration id by registration and recovery.
        {"regIdPlaceholder", "desktopclient"},
        // The shop's web host for the fixed poster and grid pictures; empty: the server's root.
        {"webHost", ""},
        // The bank page base URL (the invoice id and a gateway suffix follow it).
        {"bankPageUrl", ""},
        // "auto": the real network state; "on" or "off" force it.
        {"network", "auto"},
        // The intro clip of the start-up scene and its length in seconds; no clip: none.
        {"introVideo", "builtin:intro"},
        {"introVideoSeconds", "0"},
        // The loading clip of the main scene; it loops until a screen has loaded.
        {"loadingVideo", "builtin:loading"},
        {"loadingVideoSeconds", "2"},
        // AR: the simulated device ("ready", "checking-ready", "checking-unsupported",
        // "install", "unsupported", "none") and how long its check and install take.
        {"arDevice", "ready"},
        {"arCheckSeconds", "1.5"},
        {"arInstallSeconds", "3"},
        // The development screen's two fixed bundles; an address without a scheme is
        // taken from the web host, so these name the embedded shop's demo bundles.
        {"urlarcore", "AR/bundles/planes.bundle"},
        {"urlvuforia", "AR/bundles/markers.bundle"},
        // Downloaded bundles: the cache folder (empty: the user's cache folder) and the
        // largest download taken.
        {"bundleCacheDir", ""},
        {"bundleMaxBytes", "134217728"},
        {"pictureCacheBytes", "67108864"},  // downloaded pictures kept between runs
        // Where the landmark's files are fetched from; empty: the shop's web host.
        {"mediaHost", ""},
        // The landmark's place on a web map, opened in the browser.
        {"landmarkMapUrl", "https://www.openstreetmap.org/?mlat=32.65757&mlon=51.67774#map=19/32.65757/51.67774"},
        // Addresses the menu's link buttons open in the browser; a path lies on the web host.
        {"linkAppPage", "/app"},
        {"linkTerms", "/about_us/15"},
        {"linkWebsite", "/"},
        {"linkProductKhajo", "/SingleProduct/Index/2050"},
        {"linkProductAlighapou", "/SingleProduct/Index/2045"},
        {"linkUpdate", "/download/shopclient-latest.tar.gz"},
        {"linkTelegram", "https://t.me/kitshop_demo"},
        {"linkInstagram", "https://www.instagram.com/kitshop_demo/"},
        {"linkBale", "https://ble.ir/kitshop_demo"},
        {"linkSoroush", "https://splus.ir/kitshop_demo"},
        {"linkAparat", "https://www.aparat.com/kitshop_demo"},
        // The account's support page: the shop's phone (digits) and working hours, and the
        // page whose text the about page shows (a path lies on the web host).
        {"supportPhone", "02166554433"},
        {"supportHours", "شنبه تا چهارشنبه از ساعت ۹ تا ۱۷، پنجشنبه از ۹ تا ۱۳"},
        {"linkAboutPage", "/about_us"},
        {"productName", "فروشگاه کیت"},
        {"productKindTitle", "کیت"},
        {"adminReplyLabel", "پاسخ فروشگاه"},
    };
}

}  // namespace shop
