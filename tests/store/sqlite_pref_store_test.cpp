// The SQLite preference store on real files: restarts, a killed process, and secrets
// kept out of every file in the data folder.
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/store/open_stores.h"
#include "platform/store/sqlite_pref_store.h"
#include "platform/store/memory_stores.h"
#include "tests/store/log_capture.h"
#include "tests/store/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, the same as an empty file.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file in the folder whose raw bytes contain `needle`.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& needle) {
    // The names are collected without their folders and in no fixed order; callers only ask
    // whether there are any.
    std::vector<std::string> holders;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && fileBytes(entry.path()).find(needle) != std::string::npos) {
            holders.push_back(entry.path().filename().string());
        }
    }
    return holders;
}

int plainRowsNamed(const fs::path& file, const char* first, const char* second) {
    sqlite3* db = nullptr;
    // Opened read-only, so the check can't create a missing file or change what it inspects.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE key IN (?1, ?2)", -1, &count, nullptr);
    sqlite3_bind_text(count, 1, first, -1, SQLITE_STATIC);
    sqlite3_bind_text(count, 2, second, -1, SQLITE_STATIC);
    // -1 means that the query gave no row, for example because the table is missing, so a failed
    // query can't pass for a count of 0.
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

TEST(SqlitePrefStore, WritesSurviveARestart) {
    store_test::TempDir dir;
    platform::MemoryCredentialStore credentials;
    const fs::path file = dir.path() / "prefs.sqlite";
    {
        auto store = platform::SqlitePrefStore::open(file, credentials);
        ASSERT_TRUE(store);
        store->setString("login", "true");
        store->setInt("sumbag", 125000);
        store->flush();
        // Written after the last frame's flush: closing the store must still save it.
        store->setString("username", "09121234567");
        // Replaces the flushed 125000, so reading 99 after the restart proves that closing saved
        // the later value.
        store->setInt("sumbag", 99);
    }
    auto store = platform::SqlitePrefStore::open(file, credentials);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getString("login"), "true");
    EXPECT_EQ(store->getString("username"), "09121234567");
    EXPECT_EQ(store->getInt("sumbag"), 99);
}

TEST(SqlitePrefStore, FlushedWritesSurviveKill9) {
    store_test::TempDir dir;
    // The child does the writing because it has to die without running a destructor. Closing a
    // store also saves, so a normal exit would not show that flush() alone is enough.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto stores = platform::openStores(dir.path());
        // Uses _exit so that the child never returns into the test runner or runs its exit
        // handlers. Status 1 means that the stores did not open, 2 that the signal did not end the
        // process.
        if (!stores) ::_exit(1);
        stores->prefs->setString("username", "09121234567");
        stores->prefs->setInt("countbagint", 3);
        stores->prefs->setString("password", "kill-test-secret");
        stores->prefs->flush();
        std::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    // Waits for the child to be gone before the files are opened here, so two processes never use
    // them at once.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // The commit must still sit in the WAL, uncheckpointed, or this test would not be
    // exercising recovery after a kill.
    ASSERT_GT(fs::file_size(dir.path() / "prefs.sqlite-wal"), 0u);

    auto stores = platform::openStores(dir.path());
    ASSERT_TRUE(stores);
    EXPECT_EQ(stores->prefs->getString("username"), "09121234567");
    EXPECT_EQ(stores->prefs->getInt("countbagint"), 3);
    EXPECT_EQ(stores->prefs->getString("password"), "kill-test-secret");
}

TEST(SqlitePrefStore, NoFileOrLogHoldsASecretInTheClear) {
    store_test::TempDir dir;
    // Lives for the whole test, so the checks at the end cover both openings, the writes and the
    // close.
    store_test::LogCapture log;
    const std::string password = "Pw-\xD8\xB1\xD9\x85\xD8\xB2-77413";  // "Pw-رمز-77413"
    const std::string smsCode = "SMS-CODE-60391";
    const std::string plainValue = "plain-marker-0451";
    {
        auto stores = platform::openStores(dir.path());
        ASSERT_TRUE(stores);
        stores->prefs->setString("username", plainValue);
        stores->prefs->setString("password", password);
        stores->prefs->setString("verifynumber", smsCode);
        stores->prefs->setInt("password", 5);  // must not smuggle the key into the plain file
        stores->prefs->flush();

        // While the stores are open the frames live in the -wal files; check those too.
        ASSERT_TRUE(fs::exists(dir.path() / "prefs.sqlite-wal"));
        EXPECT_FALSE(filesHolding(dir.path(), plainValue).empty())
            << "the scan must see ordinary values, or it proves nothing";
        EXPECT_TRUE(filesHolding(dir.path(), password).empty());
        EXPECT_TRUE(filesHolding(dir.path(), smsCode).empty());
        // The integer write above must leave the text in place. A plain key behaves differently:
        // there an integer replaces the text, which then reads as "".
        EXPECT_EQ(stores->prefs->getString("password"), password);
    }
    // Closing the last connection normally moves the WAL content into the main database files, so
    // the scan is repeated on what remains.
    EXPECT_TRUE(filesHolding(dir.path(), password).empty());
    EXPECT_TRUE(filesHolding(dir.path(), smsCode).empty());
    // Looks for the key names as well, since a row without its secret value would escape the byte
    // scan.
    EXPECT_EQ(plainRowsNamed(dir.path() / platform::kPrefsFileName, "password", "verifynumber"), 0);

    auto stores = platform::openStores(dir.path());
    ASSERT_TRUE(stores);
    EXPECT_EQ(stores->prefs->getString("password"), password);
    EXPECT_EQ(stores->prefs->getString("verifynumber"), smsCode);
    EXPECT_EQ(stores->prefs->getInt("password"), 0);

    EXPECT_EQ(log.text().find(password), std::string::npos);
    EXPECT_EQ(log.text().find(smsCode), std::string::npos);
}

// A damaged file must not keep the app from starting: it is moved aside for a look
// later, and the store starts empty; the other store is untouched.
TEST(OpenStores, DamagedFilesAreMovedAsideAndStartEmpty) {
    // Damages one of the two databases per pass, each time in a new folder, so the other one can
    // be checked for unharmed content.
    for (const char* damagedName : {platform::kPrefsFileName, platform::kCredentialsFileName}) {
        SCOPED_TRACE(damagedName);
        store_test::TempDir dir;
        {
            auto stores = platform::openStores(dir.path());
            ASSERT_TRUE(stores);
            stores->prefs->setString("username", "09121234567");
            stores->prefs->setString("password", "secret");
        }
        const std::string garbage(8192, '\x5a');
        // The stream is a temporary, closed at the end of the statement, so all 8192 bytes are in
        // the file before the stores open it.
        std::ofstream(dir.path() / damagedName, std::ios::binary | std::ios::trunc) << garbage;

        store_test::LogCapture log;
        auto stores = platform::openStores(dir.path());
        ASSERT_TRUE(stores);
        // Only the value in the damaged file may be lost. With the preferences damaged, username
        // reads "" and password still "secret"; with the credentials damaged it is the other way
        // round.
        const bool prefsDamaged = std::string(damagedName) == platform::kPrefsFileName;
        EXPECT_EQ(stores->prefs->getString("username"), prefsDamaged ? "" : "09121234567");
        EXPECT_EQ(stores->prefs->getString("password"), prefsDamaged ? "secret" : "");
        // The file set aside must hold exactly the bytes found, not a repaired or shortened copy.
        EXPECT_EQ(fileBytes(dir.path() / (std::string(damagedName) + ".damaged")), garbage);
        EXPECT_NE(log.text().find("damaged"), std::string::npos);

        stores->prefs->setString("username", "written after recovery");
        stores->prefs->setString("password", "new secret");
        // Closes the old stores first. The assignment below would otherwise open the new ones
        // while the old ones still held the same files.
        stores.reset();
        stores = platform::openStores(dir.path());
        ASSERT_TRUE(stores);
        EXPECT_EQ(stores->prefs->getString("username"), "written after recovery");
        EXPECT_EQ(stores->prefs->getString("password"), "new secret");
    }
}

TEST(OpenStores, CreatesAPrivateDataFolder) {
    store_test::TempDir dir;
    // Neither level exists yet, so the parent folder has to be created as well.
    const fs::path data = dir.path() / "nested" / "data";
    auto stores = platform::openStores(data);
    ASSERT_TRUE(stores);
    // Keeps only the group and other bits: 0700 leaves nothing and passes, while 0750 leaves 050
    // and fails.
    EXPECT_EQ(fs::status(data).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    // All three files must exist as soon as the stores are open, before anything is written.
    EXPECT_TRUE(fs::exists(data / platform::kPrefsFileName));
    EXPECT_TRUE(fs::exists(data / platform::kCredentialsFileName));
    EXPECT_TRUE(fs::exists(data / platform::kCredentialKeyFileName));
}

}  // namespace
