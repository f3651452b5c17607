#pragma once
// Request bodies and URLs for the shop server's form POSTs.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// application/x-www-form-urlencoded: "name=value" pairs in the given order joined by
// "&". Names and values are percent-encoded byte by byte (UTF-8 text stays UTF-8
// bytes); ALPHA, DIGIT, "-", ".", "_" and "~" stay as they are and a blank becomes
// "+", as common form encoders do. An empty value still gives "name=".
std::string encodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

// The base URL followed by the path exactly: no slash is added or removed at the join,
// because the server expects the doubled slash that its base URL and paths produce.
std::string joinUrl(std::string_view base, std::string_view path);

}  // namespace platform
