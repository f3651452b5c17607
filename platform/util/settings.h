#pragma once
// Named settings: built-in defaults, then a settings file, then command-line overrides.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Settings {
public:
    Settings() = default;
    explicit Settings(std::map<std::string, std::string> defaults) : values_(std::move(defaults)) {}

    // A JSON object of names to texts, numbers or booleans. Returns an error text, or "".
    std::string loadFile(const std::filesystem::path& file);
    // "NAME=VALUE"; returns false when there is no "=".
    bool applyOverride(const std::string& assignment);

    void set(const std::string& name, std::string value) { values_[name] = std::move(value); }
    std::string get(const std::string& name, const std::string& fallback = "") const;
    double getNumber(const std::string& name, double fallback = 0) const;
    bool getBool(const std::string& name, bool fallback = false) const;
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    const std::map<std::string, std::string>& all() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};

}  // namespace platform
