#pragma once
// Product pictures by HTTP GET: the request, and the reply turned into a picture.
#include <string>

#include "platform/net/transport.h"
#include "platform/scene/picture.h"

namespace shop {

inline constexpr std::size_t kMaxPictureBytes = 8u << 20;

platform::HttpRequest pictureRequest(const std::string& url);
// Null (with an English log line) for a broken transfer, an HTTP error or a file that
// does not decode.
platform::PicturePtr pictureFrom(const platform::HttpResult& result, const std::string& url);

// The web host's address for one of its fixed paths ("/AR/poster/1.jpg"), with one "/"
// at the join whatever the setting ends with.
std::string webHostUrl(const std::string& webHost, const std::string& path);

}  // namespace shop
