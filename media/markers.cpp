/*
 * Keeps two marks as small files in the data folder and switches scene nodes to match them. At
 * start each controller reads its mark, and a missing file leaves the nodes as the scene set them;
 * the actions then write or remove the file. The downloaded mark alone changes nothing at start:
 * the bundle cache must also hold the bundle at the wanted version.
 */
#include "media/markers.h"

#include <spdlog/spdlog.h>

#include "media/media_files.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"

namespace shop {

namespace {
constexpr const char* kFavourite = "favorite.vlek";
constexpr const char* kDownloaded = "download.vlek";
}  // namespace

void favorite::bind(platform::Binder& b) {
    b.field("favoritee", favoritee);
    b.field("unfavorite", unfavorite);
    b.field("favoriteesaqa", favoriteesaqa);
    b.field("unfavoritesaqa", unfavoritesaqa);
    b.action("favorit", [this] { favorit(); });
    b.action("delet", [this] { delet(); });
}

void favorite::start() {
    auto text = readWhole(dataFile(app(), kFavourite));
    if (!text) return;
    // Only the exact word hides the mark button; any marker file shows the other pair.
    if (*text == "fa") favoritee->setActive(false);
    unfavorite->setActive(true);
    unfavoritesaqa->setActive(true);
    favoriteesaqa->setActive(false);
    spdlog::info("{}", dataFolder(app()).string());
}

void favorite::favorit() {
    writeWhole(dataFile(app(), kFavourite), "fa");
    unfavorite->setActive(true);
    favoritee->setActive(false);
    unfavoritesaqa->setActive(true);
    favoriteesaqa->setActive(false);
}

void favorite::delet() {
    std::error_code ec;
    // With an error code, remove does not throw, and a file that is already gone is no error.
    std::filesystem::remove(dataFile(app(), kFavourite), ec);
    favoritee->setActive(true);
    unfavorite->setActive(false);
    unfavoritesaqa->setActive(false);
    favoriteesaqa->setActive(true);
}

void downloadforsecondtime::bind(platform::Binder& b) {
    b.field("panel", panel);
    b.field("saqakhaneh", saqakhaneh);
    b.field("saqakhanehdownload", saqakhanehdownload);
    b.field("panelgotodownload", panelgotodownload);
    b.value("version", version);
    b.value("url", url);
    b.action("download", [this] { download(); });
    b.action("delet", [this] { delet(); });
    b.action("saqakhanehdownloads", [this] { saqakhanehdownloads(); });
}

void downloadforsecondtime::start() {
    // Being readable is enough here: the content is not compared, so even an empty file counts as
    // the mark.
    if (!readWhole(dataFile(app(), kDownloaded))) return;
    auto& cache = app().state().get<BundleCacheQuery>();
    // An empty std::function throws when called, so it is tested before the cache is asked.
    if (!cache.isVersionCached || !cache.isVersionCached(url, version)) return;
    saqakhaneh->setActive(false);
    saqakhanehdownload->setActive(true);
}

void downloadforsecondtime::download() {
    writeWhole(dataFile(app(), kDownloaded), "download");
    panel->setActive(true);
}

void downloadforsecondtime::delet() {
    std::error_code ec;
    // Only the mark goes; the nodes that start switched stay as they are.
    std::filesystem::remove(dataFile(app(), kDownloaded), ec);
}

void downloadforsecondtime::saqakhanehdownloads() { panelgotodownload->setActive(true); }

}  // namespace shop
