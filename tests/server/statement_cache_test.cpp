// A connection to an SQLite file hands out the statements it prepared before,
// reset and unbound, and never one that is still in use; kept statements
// survive failed steps and schema changes made on any connection.
#include "db/database.h"
#include "db/sqlite_statements.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

namespace shop::test {
namespace {

class SqliteStatements : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("shop-statements-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        file_ = (dir_ / "shop.sqlite").string();
        conn_ = db::open(file_);
        conn_->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE); "
                    "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    }
    void TearDown() override {
        conn_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::string file_;
    std::unique_ptr<db::Connection> conn_;
};

int statementsOn(sqlite3* db) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) ++n;
    return n;
}

// On a bare connection, where its statements can be counted.
TEST_F(SqliteStatements, AReleasedStatementIsReusedAndOneInUseIsNot) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    {
        auto cache = std::make_shared<db::sqlite::StatementCache>(db);
        const char* sql = "SELECT name FROM t WHERE id = ?";
        for (int round = 0; round < 3; ++round) {
            auto q = cache->prepare(sql);
            q.bind(1, 2);
            ASSERT_TRUE(q.step());
            EXPECT_EQ(q.text(0), "b");
        }
        EXPECT_EQ(statementsOn(db), 1);
        {
            auto outer = cache->prepare(sql);
            auto inner = cache->prepare(sql);
            EXPECT_EQ(statementsOn(db), 2);
        }
        // Both went back: two more at once need nothing new.
        {
            auto a = cache->prepare(sql);
            auto b = cache->prepare(sql);
            EXPECT_EQ(statementsOn(db), 2);
        }
        cache->close();
        EXPECT_EQ(statementsOn(db), 0);
    }
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST_F(SqliteStatements, TwoHandlesOfOneTextAtOnceEachReadTheirOwnRows) {
    const char* sql = "SELECT id FROM t WHERE id >= ? ORDER BY id";
    conn_->prepare(sql).bind(1, 1).run();  // one kept: the first handle below takes it
    auto first = conn_->prepare(sql);
    first.bind(1, 1);
    ASSERT_TRUE(first.step());
    auto second = conn_->prepare(sql);
    second.bind(1, 3);
    ASSERT_TRUE(second.step());
    EXPECT_EQ(second.integer(0), 3);
    EXPECT_EQ(first.integer(0), 1);
    ASSERT_TRUE(first.step());
    EXPECT_EQ(first.integer(0), 2);
    EXPECT_FALSE(second.step());
    ASSERT_TRUE(first.step());
    EXPECT_EQ(first.integer(0), 3);
    EXPECT_FALSE(first.step());
}

TEST_F(SqliteStatements, AReusedStatementStartsUnboundFromItsFirstRow) {
    const char* sql = "SELECT ?1, id FROM t ORDER BY id";
    {
        auto q = conn_->prepare(sql);
        q.bind(1, "customer 7");
        ASSERT_TRUE(q.step());
        ASSERT_TRUE(q.step());  // left halfway
    }
    auto q = conn_->prepare(sql);
    ASSERT_TRUE(q.step());
    EXPECT_TRUE(q.isNull(0));  // nothing of the previous caller's values
    EXPECT_EQ(q.integer(1), 1);
}

// A statement left halfway held the table; released, it must not: the migration
// that follows on the same connection would meet "table is locked".
TEST_F(SqliteStatements, AStatementReleasedHalfwayHoldsNothing) {
    {
        auto q = conn_->prepare("SELECT id FROM t");
        ASSERT_TRUE(q.step());
    }
    EXPECT_NO_THROW(conn_->exec("DROP TABLE t"));
}

TEST_F(SqliteStatements, AFailedStepLeavesTheStatementUsable) {
    const char* sql = "INSERT INTO t (id, name) VALUES (?, ?)";
    EXPECT_THROW(conn_->prepare(sql).bind(1, 4).bind(2, "a").run(), db::DbError);  // name taken
    conn_->prepare(sql).bind(1, 4).bind(2, "d").run();
    EXPECT_EQ(conn_->changes(), 1);
    // The same in a transaction: the failure does not end it, the retry commits with it.
    {
        db::Transaction tx(*conn_);
        EXPECT_THROW(conn_->prepare(sql).bind(1, 5).bind(2, "b").run(), db::DbError);
        conn_->prepare(sql).bind(1, 5).bind(2, "e").run();
        tx.commit();
    }
    auto q = conn_->prepare("SELECT group_concat(name, '') FROM (SELECT name FROM t ORDER BY id)");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "abcde");
}

TEST_F(SqliteStatements, KeptStatementsFollowSchemaChanges) {
    const char* sql = "SELECT * FROM t ORDER BY id";
    auto firstRow = [&](int columns) {
        auto q = conn_->prepare(sql);
        EXPECT_TRUE(q.step());
        std::string row;
        for (int c = 0; c < columns; ++c) row += (c ? "|" : "") + q.text(c);
        return row;
    };
    EXPECT_EQ(firstRow(2), "1|a");
    // Another connection (another worker, another process) migrates.
    auto other = db::open(file_);
    other->exec("ALTER TABLE t ADD COLUMN note TEXT NOT NULL DEFAULT 'n'");
    EXPECT_EQ(firstRow(3), "1|a|n");
    // This one, with its statements kept, migrates too.
    conn_->exec("ALTER TABLE t RENAME COLUMN note TO remark; UPDATE t SET remark = 'r'");
    EXPECT_EQ(firstRow(3), "1|a|r");
    // The table goes: the kept statement fails as a new one would; it comes back other than it was.
    other->exec("DROP TABLE t");
    EXPECT_THROW(conn_->prepare(sql).step(), db::DbError);
    other->exec("CREATE TABLE t (code TEXT, id INTEGER); INSERT INTO t VALUES ('x9', 1)");
    EXPECT_EQ(firstRow(2), "x9|1");
}

// A handle may outlive its connection (a lease ended first): releasing it then touches
// nothing freed (the sanitizer build sees it if it does).
TEST_F(SqliteStatements, AHandleReleasedAfterItsConnectionClosed) {
    std::optional<db::Statement> q;
    {
        auto conn = db::open(file_);
        conn->prepare("SELECT id FROM t").run();
        q.emplace(conn->prepare("SELECT id FROM t"));
        ASSERT_TRUE(q->step());
    }
    q.reset();
}

}  // namespace
}  // namespace shop::test
