// The shop's API calls as the router sees them: the endpoint name on the first line,
// the form body after it. Any call gets a status reply, whatever its form holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "api/router.h"
#include "db/schema.h"
#include "seed/provinces.h"
#include "seed/seed.h"
#include "util/secrets.h"

namespace {

constexpr const char* kKey = "fuzzkey";

struct Shop {
    std::filesystem::path dir;
    std::unique_ptr<shop::db::Pool> pool;
    std::unique_ptr<shop::api::Services> services;
    std::unique_ptr<shop::api::Router> router;

    Shop() {
        spdlog::set_level(spdlog::level::off);
        if (!shop::secrets::init()) std::abort();
        dir = std::filesystem::temp_directory_path() / ("api-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        pool = std::make_unique<shop::db::Pool>((dir / "shop.sqlite").string(), 2);
        {
            auto conn = pool->acquire();
            shop::db::migrate(*conn);
            shop::seed::ensureProvinces(*conn);
            shop::seed::seedIfEmpty(*conn);  // products, comments and coupons to reach
        }
        services = std::make_unique<shop::api::Services>(*pool, (dir / "outbox.txt").string());
        router = std::make_unique<shop::api::Router>(*services, kKey);
    }
    ~Shop() { std::filesystem::remove_all(dir); }
};

Shop& shopOnce() {
    static Shop s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nl = input.find('\n');
    const std::string_view name = input.substr(0, nl);
    const std::string_view body = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    auto reply = shopOnce().router->handle(name, body, "http://127.0.0.1:1", "127.0.0.1", 1700000000);
    if (reply.status.empty()) std::abort();  // every call ends in a status
    (void)reply.body();
    return 0;
}
