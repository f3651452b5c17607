/*
 * Keeps every setting as text in one map, whatever its source, and converts it on reading. A later
 * write to a name replaces the earlier one, so precedence is simply the order of the calls.
 */
#include "platform/util/settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace platform {

// Entries are stored as they are met: an error on one, such as a null or a nested array, leaves
// those before it in place.
std::string Settings::loadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return "cannot read settings file " + file.string();
    std::stringstream ss;
    ss << in.rdbuf();
    // The flags turn exceptions off, so bad syntax yields a discarded value, and let the file
    // contain comments.
    auto j = nlohmann::json::parse(ss.str(), nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) return "settings file " + file.string() + " is not a JSON object";
    for (auto& [k, v] : j.items()) {
        if (v.is_string()) values_[k] = v.get<std::string>();
        else if (v.is_boolean()) values_[k] = v.get<bool>() ? "true" : "false";
        else if (v.is_number_integer()) values_[k] = std::to_string(v.get<long long>());
        else if (v.is_number()) values_[k] = v.dump();
        else return "setting '" + k + "' must be a text, a number or a boolean";
    }
    return {};
}

// Splits at the first "=": "a=b=c" sets a to "b=c", and "a=" stores an empty text. An empty name
// is refused.
bool Settings::applyOverride(const std::string& assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    values_[assignment.substr(0, eq)] = assignment.substr(eq + 1);
    return true;
}

std::string Settings::get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

// The whole text must be a number: "12px" stops after 2 of 4 characters and gives the fallback, as
// do empty and out-of-range texts, where stod throws.
double Settings::getNumber(const std::string& name, double fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    try {
        std::size_t used = 0;
        double v = std::stod(it->second, &used);
        return used == it->second.size() ? v : fallback;
    } catch (...) {
        return fallback;
    }
}

// Matching is exact, so "True" or "yes" gives the fallback.
bool Settings::getBool(const std::string& name, bool fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    if (it->second == "true" || it->second == "1" || it->second == "on") return true;
    if (it->second == "false" || it->second == "0" || it->second == "off") return false;
    return fallback;
}

}  // namespace platform
