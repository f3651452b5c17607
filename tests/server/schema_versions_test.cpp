// Schema versions: a database made before versions were kept (or by an older build) is
// brought up to date at start, keeping its rows; one upgraded by a newer build is
// refused without being touched. On both stores.
#include "shop_process.h"

#include "db/database.h"

namespace shop::test {
namespace {

using namespace std::chrono_literals;

constexpr int kCurrentVersion = 4;

long long version(const TestStore& store) {
    if (!isPostgres(store)) return store.queryInt("PRAGMA user_version");
    return store.queryInt("SELECT version FROM schema_version");
}

void setVersion(const TestStore& store, int v) {
    if (!isPostgres(store))
        store.exec("PRAGMA user_version = " + std::to_string(v));
    else
        store.exec("UPDATE schema_version SET version = " + std::to_string(v));
}

TEST(SchemaVersions, ADatabaseOfAnOlderBuildIsUpgradedKeepingItsRows) {
    ScratchDir dir("schema-old");
    TestStore store(dir.path);
    {
        ShopProcess first(dir.path / "first.log");
        ASSERT_TRUE(first.start(shopArgs(store, {"--seed"})));
        EXPECT_EQ(first.waitForExit(0ms), 0);
    }
    EXPECT_EQ(version(store), kCurrentVersion);
    // Back to what a build before versions made: no table of codes per address, no
    // product order indexes, no modification times of pictures, no version.
    store.exec("INSERT INTO customers (phone, pass_hash, created_at) VALUES ('09120000002', 'x', 0)");
    store.exec("DROP TABLE sms_requests");
    store.exec("DROP INDEX products_popularity");
    store.exec("ALTER TABLE media DROP COLUMN modified_at");
    if (isPostgres(store))
        store.exec("DROP TABLE schema_version");
    else
        setVersion(store, 0);

    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start(shopArgs(store, {"--seed"}))) << shop.log();
    EXPECT_EQ(version(store), kCurrentVersion);
    EXPECT_EQ(store.queryInt("SELECT COUNT(*) FROM products"), 58);
    EXPECT_EQ(store.queryInt("SELECT COUNT(*) FROM customers WHERE phone = '09120000002'"), 1);
    // What the upgrade brought back works: codes are counted per address, pictures are served.
    httplib::Client cli("127.0.0.1", shop.port());
    auto sms = cli.Post("/api/sendsms", clientForm({{"phone", "09121110000"}, {"type", "0"}}), "application/x-www-form-urlencoded");
    ASSERT_TRUE(sms);
    EXPECT_EQ(Json::parse(sms->body, nullptr, false).value("status", ""), "200") << shop.log();
    auto picture = httpGet(shop.port(), "/pictures/products/121/1.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200) << shop.log();
    EXPECT_NE(shop.log().find("from version 0 to 4"), std::string::npos) << shop.log();

    // A second start finds nothing to do.
    EXPECT_EQ(shop.waitForExit(0ms), 0);
    ShopProcess again(dir.path / "again.log");
    ASSERT_TRUE(again.start(shopArgs(store)));
    EXPECT_EQ(again.log().find("schema brought"), std::string::npos) << again.log();
}

TEST(SchemaVersions, ANewerSchemaIsRefusedAndLeftAsItIs) {
    ScratchDir dir("schema-new");
    TestStore store(dir.path);
    {
        ShopProcess first(dir.path / "first.log");
        ASSERT_TRUE(first.start(shopArgs(store)));
        EXPECT_EQ(first.waitForExit(0ms), 0);
    }
    setVersion(store, 99);
    ShopProcess shop(dir.path / "shop.log");
    EXPECT_FALSE(shop.start(shopArgs(store, {"--seed"})));
    EXPECT_EQ(shop.waitForExit(10s), 3);
    EXPECT_NE(shop.log().find("schema is version 99, newer than this shopserver knows (4)"), std::string::npos) << shop.log();
    EXPECT_EQ(version(store), 99);
    EXPECT_EQ(store.queryInt("SELECT COUNT(*) FROM products"), 0) << "the refused start seeded";
}

}  // namespace
}  // namespace shop::test
