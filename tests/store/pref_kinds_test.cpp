// The kind rules of the preference store, checked on the test double, on the SQLite
// store while it is open, and on the SQLite store after a restart.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/memory_stores.h"
#include "platform/store/sqlite_pref_store.h"
#include "tests/store/temp_dir.h"

namespace {

using platform::PrefStore;
using Write = std::pair<std::string, std::variant<std::string, std::int32_t>>;

// The writes are applied in order to an empty store, then the one key is read both as text and as
// an integer. The kind that was not written last is expected to read as "" or 0.
struct KindCase {
    const char* name;
    std::vector<Write> writes;
    std::string key;
    std::string expectedText;
    std::int32_t expectedInt;
};

// Built on the first call and unchanged afterwards, so the suite can use its size as an index
// range and kindCase() can hand out references.
const std::vector<KindCase>& kindCases() {
    // For example, writing 7 and then "" to sumcount must give "" and 0, not the old 7. The
    // embedded NUL case passes the length 3, since without it the string would end after "a".
    static const std::vector<KindCase> cases = {
        {"NeverWritten", {}, "firsttime", "", 0},
        {"Text", {{"login", std::string("true")}}, "login", "true", 0},
        {"Integer", {{"arcoreint", 1}}, "arcoreint", "", 1},
        {"IntegerMaximum", {{"a", std::numeric_limits<std::int32_t>::max()}}, "a", "",
         std::numeric_limits<std::int32_t>::max()},
        {"IntegerMinimum", {{"a", std::numeric_limits<std::int32_t>::min()}}, "a", "",
         std::numeric_limits<std::int32_t>::min()},
        {"DigitsAsTextAreNotAnInteger", {{"sumcount", std::string("3")}}, "sumcount", "3", 0},
        {"EmptyTextOverIntegerReadsZero", {{"sumcount", 7}, {"sumcount", std::string("")}},
         "sumcount", "", 0},
        {"IntegerOverText", {{"countbag", std::string("x")}, {"countbag", 4}}, "countbag", "", 4},
        {"LastWriteWins", {{"login", std::string("false")}, {"login", std::string("true")}},
         "login", "true", 0},
        {"KeysAreCaseSensitive", {{"Login", std::string("true")}}, "login", "", 0},
        {"PersianText", {{"city_name", std::string("تهران")}}, "city_name", "تهران", 0},
        {"EmbeddedNulByte", {{"blob", std::string("a\0b", 3)}}, "blob", std::string("a\0b", 3), 0},
        {"ZeroIsStoredNotDropped", {{"unsupport", 1}, {"unsupport", 0}}, "unsupport", "", 0},
    };
    return cases;
}

// The order must match the name array in caseName(), which is indexed by these values.
enum class Backend { Memory, Sqlite, SqliteReopened };

class PrefKinds : public ::testing::TestWithParam<std::tuple<Backend, std::size_t>> {
protected:
    // Calls within one test share the folder and the credential store, so a second SQLite open
    // finds the rows of the first. The memory backend gives a new, empty store on each call.
    std::unique_ptr<PrefStore> open() {
        if (backend() == Backend::Memory) return std::make_unique<platform::MemoryPrefStore>();
        return platform::SqlitePrefStore::open(dir_.path() / "prefs.sqlite", credentials_);
    }
    Backend backend() const { return std::get<0>(GetParam()); }
    const KindCase& kindCase() const { return kindCases()[std::get<1>(GetParam())]; }

    store_test::TempDir dir_;
    platform::MemoryCredentialStore credentials_;
};

TEST_P(PrefKinds, ReadsBackByKind) {
    const KindCase& c = kindCase();
    auto store = open();
    ASSERT_TRUE(store);
    for (const auto& [key, value] : c.writes) {
        if (const auto* text = std::get_if<std::string>(&value)) store->setString(key, *text);
        else store->setInt(key, std::get<std::int32_t>(value));
    }
    // The store is flushed and destroyed before the second open, so the reads below are answered
    // from the file and not from values held by the first object.
    if (backend() == Backend::SqliteReopened) {
        store->flush();
        store.reset();
        store = open();
        ASSERT_TRUE(store);
    }
    EXPECT_EQ(store->getString(c.key), c.expectedText);
    EXPECT_EQ(store->getInt(c.key), c.expectedInt);
}

// Gives names such as SqliteReopened_Text. GoogleTest needs them unique and made of letters,
// digits and underscores, which also limits the name field of a new case.
std::string caseName(const ::testing::TestParamInfo<PrefKinds::ParamType>& info) {
    static const char* backends[] = {"Memory", "Sqlite", "SqliteReopened"};
    return std::string(backends[static_cast<int>(std::get<0>(info.param))]) + "_" +
           kindCases()[std::get<1>(info.param)].name;
}

// Every case runs on every backend: 3 backends times 13 cases make 39 tests.
INSTANTIATE_TEST_SUITE_P(
    AllBackends, PrefKinds,
    ::testing::Combine(::testing::Values(Backend::Memory, Backend::Sqlite, Backend::SqliteReopened),
                       ::testing::Range<std::size_t>(0, kindCases().size())),
    caseName);

// Both stores hand the secret keys to the credential store, and neither kind of write
// leaves a trace among the plain values.
TEST(PrefCredentialRouting, SecretKeysGoToTheCredentialStore) {
    store_test::TempDir dir;
    platform::MemoryCredentialStore credentials;
    // Declared after the folder and the credentials, so the stores are destroyed while both still
    // exist.
    std::vector<std::unique_ptr<PrefStore>> stores;
    stores.push_back(std::make_unique<platform::MemoryPrefStore>(credentials));
    stores.push_back(platform::SqlitePrefStore::open(dir.path() / "prefs.sqlite", credentials));
    for (auto& store : stores) {
        ASSERT_TRUE(store);
        store->setString("password", "hunter2");
        store->setInt("verifynumber", 12345);
        // The text must win over the integer written just before it, and the integer read below
        // must then give 0, as it does for plain keys.
        store->setString("verifynumber", "4821");
        EXPECT_EQ(credentials.get("password"), "hunter2");
        EXPECT_EQ(credentials.get("verifynumber"), "4821");
        EXPECT_EQ(store->getString("password"), "hunter2");
        EXPECT_EQ(store->getInt("verifynumber"), 0);
        // Changing the value behind the store shows that it asks the credential store on each read
        // instead of keeping its own copy.
        credentials.set("password", "changed elsewhere");
        EXPECT_EQ(store->getString("password"), "changed elsewhere");
    }
}

}  // namespace
