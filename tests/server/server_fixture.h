#pragma once
// Starts a seeded ShopServer on a free loopback port with its own database
// and outbox in a temporary folder, and talks to it as the phone client does.
#include "shop_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shop::test {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kApiKey = "k3y0test-abcdefg-hijk-lmnopq-rstuvwxyz012345";

// Percent-encodes everything but the unreserved characters.
std::string urlEncode(const std::string& s);
// "content_type", "Api", then `fields`, in that order.
std::string clientForm(const Fields& fields, const std::string& apiKey = kApiKey);

// The PostgreSQL server the shop tests run against, "" for SQLite.
std::string postgresServer();

// The store of one test: an SQLite file in `dir`, or a new database on the
// PostgreSQL server named by SHOP_TEST_POSTGRES ("postgresql://user@host:port"),
// dropped again at the end.
class TestStore {
public:
    explicit TestStore(const std::filesystem::path& dir);
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;
    const std::string& address() const { return address_; }
    long long queryInt(const std::string& sql) const;
    void exec(const std::string& sql) const;

private:
    std::string address_, pgDatabase_;
};

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `path` as the client writes it ("/login" or "get_SlideShow"), joined to "/api/" untouched.
    Json call(const std::string& path, const Fields& fields);
    Json callRaw(const std::string& urlPath, const std::string& body, const std::string& fromAddress = "");
    // As call(), from another loopback address (127.0.0.2 and up stand for other machines).
    Json callFrom(const std::string& fromAddress, const std::string& path, const Fields& fields);
    // Stops the server and starts it again on the same database with `options_` as changed since.
    void restart();
    // The last code the outbox holds for `phone`, "" when none.
    std::string outboxCode(const std::string& phone) const;
    // Registers a customer through the real SMS flow; returns its user_ID.
    std::string registerCustomer(const std::string& phone, const std::string& password, const std::string& fname = "مینا");
    // Runs SQL on the server's database (to age codes, count rows).
    long long queryInt(const std::string& sql) const;
    void exec(const std::string& sql) const;
    std::optional<TestStore> store_;

    std::filesystem::path dir_;
    std::unique_ptr<ShopServer> server_;
    ShopServerOptions options_;
};

}  // namespace shop::test
