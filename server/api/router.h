#pragma once
// Maps endpoint names to handlers and applies what every call shares: form
// parsing, the API key check and turning any failure into a status reply.
#include "api/reply.h"
#include "api/services.h"

#include <string>
#include <string_view>

namespace shop::api {

class Router {
public:
    Router(Services& services, std::string apiKey);

    // `name` is the path after "/api/" without slashes, e.g. "login"; `client`
    // is the caller's address.
    Reply handle(std::string_view name, std::string_view body, const std::string& origin, const std::string& client,
                 std::int64_t now) const;

private:
    Services& services_;
    std::string apiKey_;
};

}  // namespace shop::api
