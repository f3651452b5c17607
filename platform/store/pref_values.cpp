/*
 * Holds the typed values in a map and answers lookups by kind. Both readers go through find, and
 * std::get_if yields null for the other kind, which becomes the default.
 */
#include "platform/store/pref_values.h"

namespace platform {

const PrefValue* PrefValues::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::string PrefValues::text(std::string_view key) const {
    const PrefValue* value = find(key);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}

std::int32_t PrefValues::integer(std::string_view key) const {
    const PrefValue* value = find(key);
    const auto* number = value ? std::get_if<std::int32_t>(value) : nullptr;
    return number ? *number : 0;
}

bool PrefValues::set(std::string_view key, PrefValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
        return true;
    }
    // Variants compare kind first: 5 over 5 returns false, while the text "5" over the integer 5
    // is stored and returns true.
    if (it->second == value) return false;
    it->second = std::move(value);
    return true;
}

}  // namespace platform
