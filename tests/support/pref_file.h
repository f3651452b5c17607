#pragma once
// Reads one text value straight from a preference file, through a connection of its
// own, as a later run of the app would find it.
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace testing_support {

// "(none)" when the key has no row.
inline std::string storedPrefText(const std::filesystem::path& file, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT text_value FROM prefs WHERE key = ?1", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
    std::string value = "(none)";
    if (sqlite3_step(q) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return value;
}

}  // namespace testing_support
