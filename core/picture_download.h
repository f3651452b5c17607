#pragma once
// Product pictures by HTTP GET: the request, and the reply decoded at the size it is
// shown at, off the frame.
#include <optional>
#include <string>

#include "platform/loop/app_context.h"
#include "platform/net/transport.h"
#include "platform/loop/decode_wait.h"
#include "platform/scene/node.h"
#include "platform/pictures/picture.h"

namespace shop {

inline constexpr std::size_t kMaxPictureBytes = 8u << 20;

platform::HttpRequest pictureRequest(const std::string& url);

// co_await pictureFrom(app, result, url, shown): the downloaded picture, decoded to cover
// `shown` (interface units). Null, with an English log line, for a broken transfer, an
// HTTP error or a file that does not decode.
class PictureFrom {
public:
    PictureFrom(platform::AppContext& app, platform::HttpResult result, std::string url, platform::pictures::Size shown);
    // Downloaded by the picture decoder itself (picturesDownloadOffLoop(app)).
    PictureFrom(platform::AppContext& app, std::string url, platform::pictures::Size shown);
    PictureFrom(const PictureFrom&) = delete;
    PictureFrom& operator=(const PictureFrom&) = delete;

    bool await_ready() const noexcept { return !decode_; }  // nothing to decode
    bool await_suspend(platform::Task::Handle h) { return decode_->await_suspend(h); }
    platform::PicturePtr await_resume();

private:
    std::string url_;
    std::optional<platform::pictures::DecodePicture> decode_;
};
inline PictureFrom pictureFrom(platform::AppContext& app, platform::HttpResult result, std::string url,
                               platform::pictures::Size shown) {
    return PictureFrom(app, std::move(result), std::move(url), shown);
}

// Whether the picture decoder downloads the files as well, off the loop's thread. Then
// co_await pictureFrom(app, url, shown) does both steps; otherwise the task fetches the
// file itself first (a scripted transport, decoding in the loop).
bool picturesDownloadOffLoop(platform::AppContext& app);
inline PictureFrom pictureFrom(platform::AppContext& app, std::string url, platform::pictures::Size shown) {
    return PictureFrom(app, std::move(url), shown);
}

// The size a node covers on the reference canvas, from its anchors and those of its
// parents (layout groups aside), rounded up.
platform::pictures::Size shownSize(const platform::Node* element);
platform::pictures::Size shownSize(platform::Vec2 size);

// The web host's address for one of its fixed paths ("/AR/poster/1.jpg"), with one "/"
// at the join whatever the setting ends with.
std::string webHostUrl(const std::string& webHost, const std::string& path);

}  // namespace shop
