// The store interface reads back what it was given on either backend
// (PostgreSQL when SHOP_TEST_POSTGRES names a server), and SQL placeholders
// are numbered for PostgreSQL as SQLite numbers them.
#include "db/backends.h"
#include "server_fixture.h"

#include <atomic>
#include <random>
#include <thread>

namespace shop::test {
namespace {

TEST(Placeholders, NumberedAsSqliteNumbersThem) {
    struct Case {
        const char* sql;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"a = ? AND b = ?", "a = $1 AND b = $2", 2},
        {"f(?1) OR g(?1) LIMIT ?2 OFFSET ?3", "f($1) OR g($1) LIMIT $2 OFFSET $3", 3},
        {"x = ?3 AND y = ?", "x = $3 AND y = $4", 4},     // a bare one follows the largest so far
        {"x = '?' AND y = ?", "x = '?' AND y = $1", 1},   // quoted text is left alone
        {"x = 'it''s ?' || ?", "x = 'it''s ?' || $1", 1},
        {"VALUES (?,?,?12)", "VALUES ($1,$2,$12)", 12},
    };
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(db::numberedPlaceholders(c.sql, count), c.expected) << c.sql;
        EXPECT_EQ(count, c.count) << c.sql;
    }
}

TEST(Store, ReadsBackWhatItWasGiven) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("shop-store-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    {
        TestStore store(dir);
        auto conn = db::open(store.address());
        const bool pg = conn->backend() == db::Backend::Postgres;
        conn->exec(std::string("CREATE TABLE t (id ") + (pg ? "BIGINT" : "INTEGER") + ", name TEXT, raw " + (pg ? "BYTEA" : "BLOB") +
                   ", note TEXT)");
        const std::string bytes("\x00\x01\xFF\\x41'\x00", 7);
        conn->prepare("INSERT INTO t (id, name, raw, note) VALUES (?, ?, ?, ?)")
            .bind(1, std::int64_t{-9'000'000'000}).bind(2, "مینا 'quoted' ?").bindBlob(3, bytes).bindNull(4).run();
        EXPECT_EQ(conn->changes(), 1);
        auto q = conn->prepare("SELECT id, name, raw, note, id < 0, EXISTS (SELECT 1 FROM t WHERE id = ?1) FROM t");
        q.bind(1, std::int64_t{-9'000'000'000});
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.integer(0), -9'000'000'000);
        EXPECT_EQ(q.text(1), "مینا 'quoted' ?");
        EXPECT_EQ(q.text(2), bytes);
        EXPECT_TRUE(q.isNull(3));
        EXPECT_EQ(q.text(3), "");
        EXPECT_EQ(q.integer(4), 1);  // a truth value reads as 1 or 0
        EXPECT_EQ(q.integer(5), 1);
        EXPECT_FALSE(q.step());

        // A transaction that is not committed leaves nothing behind.
        {
            db::Transaction tx(*conn);
            conn->prepare("UPDATE t SET name = ?").bind(1, "gone").run();
        }
        auto again = conn->prepare("SELECT name FROM t");
        ASSERT_TRUE(again.step());
        EXPECT_EQ(again.text(0), "مینا 'quoted' ?");
        EXPECT_THROW(conn->prepare("SELECT no_such_column FROM t").step(), db::DbError);
    }
    std::filesystem::remove_all(dir);
}

// Shops started together on a new SQLite file all open it: the switch to WAL that
// the first open makes waits for the others instead of failing as "locked".
TEST(SqliteStore, ConnectionsOpeningANewFileTogetherAllSucceed) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("shop-open-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    int failures = 0;
    std::string firstError;
    for (int round = 0; round < 60; ++round) {
        const auto file = dir / ("shop" + std::to_string(round) + ".sqlite");
        std::atomic<bool> go{false};
        std::string errors[4];
        std::vector<std::thread> openers;
        for (int t = 0; t < 4; ++t)
            openers.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                try {
                    db::open(file.string());
                } catch (const std::exception& e) {
                    errors[t] = e.what();
                }
            });
        go = true;
        for (auto& o : openers) o.join();
        for (const auto& e : errors)
            if (!e.empty()) {
                ++failures;
                if (firstError.empty()) firstError = e;
            }
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(failures, 0) << firstError;
}

}  // namespace
}  // namespace shop::test
