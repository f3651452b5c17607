// GET /healthz: 200 while the store answers with the schema the shop serves, 503
// otherwise, and back to 200 once the store is back. On both stores.
#include "shop_process.h"

#include "db/database.h"

#include <thread>

namespace shop::test {
namespace {

using namespace std::chrono_literals;

// Runs the shop as a separate process and checks that /healthz follows the state of its store.
// healthStatus makes one request and returns its HTTP status, or 0 without touching body when no
// answer came. One test rewrites the recorded schema version behind the shop's back, the other
// shuts a PostgreSQL database and opens it again. The same process runs through each test, so
// recovery must come without a restart.
int healthStatus(int port, std::string* body = nullptr) {
    auto res = httpGet(port, "/healthz");
    if (!res) return 0;
    if (body) *body = res->body;
    return res->status;
}

TEST(Health, FollowsTheSchemaVersionOfTheStore) {
    ScratchDir dir("health");
    TestStore store(dir.path);
    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start(shopArgs(store)));
    EXPECT_EQ(healthStatus(shop.port()), 200);
    auto res = httpGet(shop.port(), "/healthz");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");

    // A newer build upgraded the database under this shop: take it out of the balancer.
    const bool pg = isPostgres(store);
    // PostgreSQL keeps the version in a table, SQLite in the file's user_version.
    store.exec(pg ? "UPDATE schema_version SET version = 5" : "PRAGMA user_version = 5");
    std::string body;
    EXPECT_EQ(healthStatus(shop.port(), &body), 503);
    EXPECT_EQ(body, "schema version 5, this shop serves 4\n");
    store.exec(pg ? "UPDATE schema_version SET version = 4" : "PRAGMA user_version = 4");
    EXPECT_EQ(healthStatus(shop.port()), 200);
}

TEST(Health, IsUnavailableWhileThePostgresDatabaseIsAndRecovers) {
    ScratchDir dir("health-pg");
    TestStore store(dir.path);
    if (!isPostgres(store)) GTEST_SKIP() << "a database server to take away: PostgreSQL only";
    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start(shopArgs(store, {"--threads", "2"})));
    ASSERT_EQ(healthStatus(shop.port()), 200);

    const std::string name = store.address().substr(store.address().rfind('/') + 1);
    // The admin session uses the "postgres" database, so closing the shop's database does not cut
    // it off.
    auto admin = db::open(postgresServer() + "/postgres");
    // New connections are barred before the open ones are ended; in the other order the shop could
    // reconnect in between.
    admin->exec("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS false");
    admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
    std::string body;
    EXPECT_EQ(healthStatus(shop.port(), &body), 503);
    EXPECT_EQ(body, "store unavailable\n");
    EXPECT_EQ(healthStatus(shop.port()), 503) << "a second look, on a connection that could not come back";

    admin->exec("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS true");
    int status = 0;
    // Reconnecting may take a moment: up to 20 tries, 100 ms apart.
    for (int i = 0; i < 20 && status != 200; ++i) {
        status = healthStatus(shop.port());
        if (status != 200) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, 200) << shop.log();
}

}  // namespace
}  // namespace shop::test
