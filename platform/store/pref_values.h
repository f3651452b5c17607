#pragma once
// The in-memory view of the preferences: each key holds either a text or an integer,
// and asking for the other kind gives that kind's default.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

using PrefValue = std::variant<std::string, std::int32_t>;

class PrefValues {
public:
    std::string text(std::string_view key) const;
    std::int32_t integer(std::string_view key) const;
    // Returns false when the key already held exactly this value, so callers can skip
    // rewriting it.
    bool set(std::string_view key, PrefValue value);
    const PrefValue* find(std::string_view key) const;

private:
    std::map<std::string, PrefValue, std::less<>> values_;
};

}  // namespace platform
