#pragma once
// The app's preference store: reads come from memory, writes go to memory at once and
// reach the SQLite file in one transaction at the next flush(). The credential keys
// are handed to a CredentialStore and never touch the file.
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/store/pref_store.h"
#include "platform/store/pref_table.h"
#include "platform/store/pref_values.h"

namespace platform {

class SqlitePrefStore final : public PrefStore {
public:
    // `credentials` must outlive the store.
    SqlitePrefStore(PrefTable table, CredentialStore& credentials);
    // Null (logged) when the file cannot be opened.
    static std::unique_ptr<SqlitePrefStore> open(const std::filesystem::path& file,
                                                 CredentialStore& credentials);
    ~SqlitePrefStore() override;  // flushes

    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    std::string getString(std::string_view key) override;
    void setString(std::string_view key, std::string_view value) override;
    std::int32_t getInt(std::string_view key) override;
    void setInt(std::string_view key, std::int32_t value) override;
    // A failed flush keeps its writes pending and retries them at the next one.
    void flush() override;

private:
    void write(std::string_view key, PrefValue value);

    PrefTable table_;
    CredentialStore& credentials_;
    PrefValues values_;
    std::set<std::string, std::less<>> pending_;  // keys written since the last good flush
    bool failing_ = false;                         // logs a run of failed flushes only once
};

}  // namespace platform
