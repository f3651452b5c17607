#pragma once
// Where the program finds the shop's API key. A command line can be read by every
// user of the machine, so a service gives the key in a file or the environment.
#include <optional>
#include <string>

namespace shop::program {

inline constexpr const char* kApiKeyVariable = "SHOPSERVER_API_KEY";

// The key from exactly one of: `--api-key` (`fromOption`), the file `--api-key-file`
// (its first line, without surrounding blanks), or $SHOPSERVER_API_KEY. nullopt with the
// reason in `error` when none, more than one, or an unreadable or empty one is given.
std::optional<std::string> findApiKey(const std::string& fromOption, const std::string& file, std::string& error);

}  // namespace shop::program
