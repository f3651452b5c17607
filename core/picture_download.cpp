#include "core/picture_download.h"

#include <spdlog/spdlog.h>

#include "platform/pictures/decode.h"

namespace shop {

platform::HttpRequest pictureRequest(const std::string& url) {
    platform::HttpRequest r;
    r.method = platform::HttpRequest::Method::Get;
    r.url = url;
    r.maxBytes = kMaxPictureBytes;
    return r;
}

platform::PicturePtr pictureFrom(const platform::HttpResult& result, const std::string& url) {
    if (!result.completed) {
        spdlog::warn("picture {} not downloaded: {}", url, result.error);
        return nullptr;
    }
    if (result.status < 200 || result.status >= 300) {
        spdlog::warn("picture {} not downloaded: HTTP status {}", url, result.status);
        return nullptr;
    }
    platform::pictures::DecodeLimits limits;
    limits.maxBytes = kMaxPictureBytes;
    auto decoded = platform::pictures::decode(result.body, limits);
    if (!decoded) spdlog::warn("picture {} not shown: {}", url, decoded.error);
    return decoded.picture;
}

std::string webHostUrl(const std::string& webHost, const std::string& path) {
    std::string base = webHost;
    std::string rest = path;
    if (!base.empty() && base.back() == '/' && !rest.empty() && rest.front() == '/') rest.erase(0, 1);
    else if (!base.empty() && base.back() != '/' && (rest.empty() || rest.front() != '/')) base += '/';
    return base + rest;
}

}  // namespace shop
