#pragma once
// The preference file: one row per key with its kind and value.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/pref_values.h"
#include "platform/store/sqlite_handle.h"

namespace platform {

class PrefTable {
public:
    // Opens or creates the file; nullopt (logged) when it cannot be used.
    static std::optional<PrefTable> open(const std::filesystem::path& file);

    // Every stored row; rows of an unknown kind are skipped.
    PrefValues loadAll();

    // Writes all pairs in one transaction; false leaves the file as it was and says why.
    bool writeBatch(const std::vector<std::pair<std::string_view, const PrefValue*>>& rows, std::string& why);

private:
    PrefTable() = default;

    sqlite::Database db_;  // declared first: the statements must be finalised before it closes
    sqlite::Statement select_;
    sqlite::Statement upsert_;
    sqlite::Statement begin_;
    sqlite::Statement commit_;
    sqlite::Statement rollback_;
};

}  // namespace platform
