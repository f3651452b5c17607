/*
 * Fetches or accepts a product picture and hands it to the decoder at the size it will be shown
 * at. Either constructor of PictureFrom fills decode_, or leaves it empty after a failed reply,
 * and await_resume then yields the picture or null. The size usually comes from shownSize, which
 * resolves a node's rectangle down from the canvas.
 */
#include "core/picture_download.h"

#include <cmath>
#include <vector>

#include <spdlog/spdlog.h>

namespace shop {

namespace {
constexpr platform::Rect kReferenceCanvas{0, 0, 1440, 2560};
}

platform::HttpRequest pictureRequest(const std::string& url) {
    platform::HttpRequest r;
    r.method = platform::HttpRequest::Method::Get;
    r.url = url;
    r.maxBytes = kMaxPictureBytes;
    return r;
}

namespace {
platform::pictures::DecodeLimits pictureLimits() {
    platform::pictures::DecodeLimits limits;
    limits.maxBytes = kMaxPictureBytes;
    return limits;
}
// A picture whose place is unknown is kept no larger than the screen.
platform::pictures::Size orScreen(platform::pictures::Size shown) {
    // One missing side replaces both: {376, 0} becomes {1440, 2560}.
    if (shown.width <= 0 || shown.height <= 0) return shownSize(platform::Vec2{kReferenceCanvas.w, kReferenceCanvas.h});
    return shown;
}
}  // namespace

bool picturesDownloadOffLoop(platform::AppContext& app) { return app.pictures().downloadsOffLoop(); }

PictureFrom::PictureFrom(platform::AppContext& app, std::string url, platform::pictures::Size shown)
    : url_(std::move(url)) {
    // Reads url_ because the parameter has already been moved from.
    decode_.emplace(app.pictures(), pictureRequest(url_), orScreen(shown), pictureLimits());
}

PictureFrom::PictureFrom(platform::AppContext& app, platform::HttpResult result, std::string url,
                         platform::pictures::Size shown)
    : url_(std::move(url)) {
    if (!result.completed) {
        spdlog::warn("picture {} not downloaded: {}", url_, result.error);
        // With decode_ empty, await_ready is true, so the awaiting task continues at once with
        // null.
        return;
    }
    if (result.status < 200 || result.status >= 300) {
        spdlog::warn("picture {} not downloaded: HTTP status {}", url_, result.status);
        return;
    }
    decode_.emplace(app.pictures(), std::move(result.body), orScreen(shown), pictureLimits());
}

platform::PicturePtr PictureFrom::await_resume() {
    if (!decode_) return nullptr;
    auto decoded = decode_->await_resume();
    if (decoded.notDownloaded) spdlog::warn("picture {} not downloaded: {}", url_, decoded.error);
    else if (!decoded) spdlog::warn("picture {} not shown: {}", url_, decoded.error);
    return decoded.picture;
}

platform::pictures::Size shownSize(platform::Vec2 size) {
    // NaN fails v > 0 and infinity fails isfinite; the cap comes before the cast so the int cannot
    // overflow. 187.2 gives 188, 20000 gives 16384.
    auto side = [](float v) { return v > 0 && std::isfinite(v) ? static_cast<int>(std::ceil(std::min(v, 16384.0f))) : 0; };
    return {side(size.x), side(size.y)};
}

platform::pictures::Size shownSize(const platform::Node* element) {
    if (!element) return {};
    std::vector<const platform::Node*> chain;
    for (const platform::Node* n = element; n; n = n->parent()) chain.push_back(n);
    platform::Rect r = kReferenceCanvas;  // the root covers the canvas
    // Runs from the root's child down to the element, since each rectangle needs its parent's. For
    // element, parent, root it resolves index 1, then 0; the root alone keeps the canvas.
    for (std::size_t i = chain.size() - 1; i-- > 0;) r = chain[i]->rect.resolve(r);
    return shownSize(platform::Vec2{r.w, r.h});
}

std::string webHostUrl(const std::string& webHost, const std::string& path) {
    std::string base = webHost;
    std::string rest = path;
    // "host/" with "/a.jpg" drops one slash, "host" with "a.jpg" gains one; an empty host leaves
    // the path as it is.
    if (!base.empty() && base.back() == '/' && !rest.empty() && rest.front() == '/') rest.erase(0, 1);
    else if (!base.empty() && base.back() != '/' && (rest.empty() || rest.front() != '/')) base += '/';
    return base + rest;
}

}  // namespace shop
