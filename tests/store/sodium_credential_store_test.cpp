// The encrypted credential store and its key file, on real files.
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/store/sodium_credential_store.h"
#include "tests/store/log_capture.h"
#include "tests/store/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, so the first open() starts with neither a secrets file nor a key.
// Later calls in the same test reopen the same pair, which is how the tests imitate a restart.
class SodiumCredentialStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::SodiumCredentialStore> open() {
        return platform::SodiumCredentialStore::open(secretsFile(), keyFile());
    }
    fs::path secretsFile() const { return dir_.path() / "credentials.sqlite"; }
    fs::path keyFile() const { return dir_.path() / "credentials.key"; }

    // Runs SQL on the secrets file behind the store's back, as an attacker or a damaged
    // disk would.
    void tamper(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(secretsFile().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        // The message is copied before SQLite frees it, and the handle is closed before the
        // assertion, because a failed ASSERT leaves the function at once.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // Returns the stored nonce and sealed box without decrypting them, or two empty strings if the
    // key has no row.
    std::pair<std::string, std::string> rawRow(const std::string& key) {
        sqlite3* db = nullptr;
        sqlite3_open(secretsFile().c_str(), &db);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT nonce, box FROM secrets WHERE key = ?1", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_STATIC);
        std::pair<std::string, std::string> row;
        if (sqlite3_step(select) == SQLITE_ROW) {
            // The blob pointers are valid only until the statement is stepped or finalized, so the
            // bytes are copied here, with their length since they may contain NUL.
            row.first.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            row.second.assign(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                              static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return row;
    }

    store_test::TempDir dir_;
};

TEST_F(SodiumCredentialStoreTest, ValuesSurviveReopen) {
    const std::string persian = "\xD8\xB1\xD9\x85\xD8\xB2 \xD8\xB9\xD8\xA8\xD9\x88\xD8\xB1";
    // Together the values cover non-ASCII bytes, an empty secret that replaces an earlier one, and
    // 100000 bytes in one entry. The block around the first store closes it, so the reads come
    // from the files.
    const std::string large(100000, 'k');
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->set("password", persian);
        store->set("verifynumber", "4821");
        store->set("verifynumber", "");  // an empty secret is a value, not a failure
        store->set("big", large);
    }
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get("password"), persian);
    EXPECT_EQ(store->get("verifynumber"), "");
    EXPECT_EQ(store->get("big"), large);
    // A key that was never written reads the same as an empty secret; get() alone can't tell them
    // apart.
    EXPECT_EQ(store->get("never-written"), "");
}

TEST_F(SodiumCredentialStoreTest, EveryWriteUsesAFreshNonce) {
    auto store = open();
    ASSERT_TRUE(store);
    // The same text is sealed twice under the same key, so a differing box can only come from the
    // nonce.
    store->set("password", "same value");
    const auto first = rawRow("password");
    store->set("password", "same value");
    const auto second = rawRow("password");
    // Also proves that a row was found, since rawRow() gives empty strings otherwise.
    ASSERT_EQ(first.first.size(), 24u);
    EXPECT_NE(first.first, second.first);
    EXPECT_NE(first.second, second.second);
}

TEST_F(SodiumCredentialStoreTest, KeyFileIsOwnerOnlyWhateverTheUmask) {
    // With a umask of 0 the file gets exactly the mode the store asks for. Under 077, a file
    // created with 0666 would still come out as 0600 and hide the mistake. The old mask is
    // restored before any assertion can leave the test.
    const mode_t previous = ::umask(0);
    auto store = open();
    ::umask(previous);
    ASSERT_TRUE(store);
    struct stat info {};
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    EXPECT_FALSE(fs::exists(keyFile().string() + ".new"));
}

TEST_F(SodiumCredentialStoreTest, RefusesAKeyFileOthersCanReach) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->set("password", "secret");
    }
    std::ifstream in(keyFile(), std::ios::binary);
    const std::string keyBefore(std::istreambuf_iterator<char>(in), {});
    // Each mode adds only group bits or only bits for others, for reading, writing or both, so
    // each kind of access must be refused by itself. The trace prints the mode in decimal: 0640
    // shows as 416.
    for (const mode_t mode : {0640, 0604, 0660, 0620, 0602}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(keyFile().c_str(), mode), 0);
        store_test::LogCapture log;
        EXPECT_FALSE(open());
        EXPECT_NE(log.text().find("refusing"), std::string::npos);
    }
    // Failing closed means the file is left alone, not silently replaced.
    std::ifstream again(keyFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), keyBefore);

    ASSERT_EQ(::chmod(keyFile().c_str(), 0400), 0);  // read-only for the owner is fine
    auto store = open();
    ASSERT_TRUE(store);
    // Reading the old secret shows that the original key is still in use after all the refusals.
    EXPECT_EQ(store->get("password"), "secret");
}

TEST_F(SodiumCredentialStoreTest, RefusesHostileKeyFiles) {
    const fs::path elsewhere = dir_.path() / "elsewhere.key";
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture anything and receive both paths
        // as arguments.
        void (*make)(const fs::path& key, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"too short",
         [](const fs::path& key, const fs::path&) { std::ofstream(key) << "short"; ::chmod(key.c_str(), 0600); }},
        {"too long",
         [](const fs::path& key, const fs::path&) {
             // One byte more than the 32 a key file holds, so a store that read just the first 32
             // bytes would wrongly accept it.
             std::ofstream(key) << std::string(33, 'x');
             ::chmod(key.c_str(), 0600);
         }},
        {"symbolic link",
         [](const fs::path& key, const fs::path& target) {
             // The target has the right size and mode, which leaves the link itself as the only
             // reason to refuse.
             std::ofstream(target) << std::string(32, 'x');
             ::chmod(target.c_str(), 0600);
             fs::create_symlink(target, key);
         }},
        {"folder", [](const fs::path& key, const fs::path&) { fs::create_directory(key); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a file, a link or a folder here. Removing a link does
        // not remove its target, so that is deleted separately.
        fs::remove_all(keyFile());
        fs::remove_all(elsewhere);
        c.make(keyFile(), elsewhere);
        store_test::LogCapture log;
        EXPECT_FALSE(open());
        EXPECT_NE(log.text().find("error"), std::string::npos);
    }
}

TEST_F(SodiumCredentialStoreTest, TamperedValuesReadEmptyWithOneLogLine) {
    struct Case {
        const char* name;
        const char* sql;
        const char* readKey;
    };
    // The random box keeps its length, so only its content is wrong. The last case moves an intact
    // nonce and box to another key, and it must read empty too: a sealed value is valid only under
    // the key it was written for.
    const Case cases[] = {
        {"box replaced", "UPDATE secrets SET box = randomblob(length(box)) WHERE key = 'password'",
         "password"},
        {"nonce replaced", "UPDATE secrets SET nonce = randomblob(24) WHERE key = 'password'",
         "password"},
        {"box cut short by one byte",
         "UPDATE secrets SET box = substr(box, 1, length(box) - 1) WHERE key = 'password'",
         "password"},
        {"box shorter than a tag", "UPDATE secrets SET box = x'0102' WHERE key = 'password'",
         "password"},
        {"nonce of the wrong size", "UPDATE secrets SET nonce = x'00' WHERE key = 'password'",
         "password"},
        {"box stored as text", "UPDATE secrets SET box = 'not a sealed value' WHERE key = 'password'",
         "password"},
        {"sealed value moved to another key",
         "DELETE FROM secrets WHERE key = 'verifynumber';"
         "UPDATE secrets SET key = 'verifynumber' WHERE key = 'password'",
         "verifynumber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with a new pair of files, so no damage carries over. On the first pass
        // there is nothing to delete, which fs::remove does not treat as an error.
        fs::remove(secretsFile());
        fs::remove(keyFile());
        {
            auto store = open();
            ASSERT_TRUE(store);
            store->set("password", "tamper-target");
            store->set("verifynumber", "untouched-code");
        }
        tamper(c.sql);
        auto store = open();
        ASSERT_TRUE(store);
        // Capture starts after the store is open, so the single line counted below comes from
        // get().
        store_test::LogCapture log;
        EXPECT_EQ(store->get(c.readKey), "");
        EXPECT_EQ(log.lines(), 1) << log.text();
        EXPECT_EQ(log.text().find("tamper-target"), std::string::npos);
        // Damage to one entry must not spread to its neighbour. The moved-value case is left out
        // because it deletes the original verifynumber row.
        if (std::string(c.readKey) == "password") {
            EXPECT_EQ(store->get("verifynumber"), "untouched-code");
        }
        // A fresh write heals the entry.
        store->set(c.readKey, "rewritten");
        EXPECT_EQ(store->get(c.readKey), "rewritten");
    }
}

TEST_F(SodiumCredentialStoreTest, LosingTheKeyLosesTheSecretsButNotTheStore) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->set("password", "sealed under the old key");
    }
    fs::remove(keyFile());
    // Opening without a key file still succeeds, but the old row can't be unsealed any more and
    // reads as empty. New values can be stored under the same name.
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get("password"), "");
    store->set("password", "new");
    EXPECT_EQ(store->get("password"), "new");
}

}  // namespace
