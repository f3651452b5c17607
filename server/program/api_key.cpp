/*
 * Settles which single source supplies the API key and returns it without surrounding blanks. The
 * sources are counted before any is read, so a conflict is reported without opening the file. Each
 * failure leaves its reason in `error` and returns nullopt, so a returned key is never empty.
 */
#include "program/api_key.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace shop::program {

namespace {

std::string trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    auto first = s.find_first_not_of(blanks);
    // All blanks or empty: substr would throw on npos. Past this point the last non-blank exists
    // too; for "  k1\r\n" first is 2, last is 3 and the length is 2.
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(blanks) - first + 1));
}

}  // namespace

std::optional<std::string> findApiKey(const std::string& fromOption, const std::string& file, std::string& error) {
    const char* variable = std::getenv(kApiKeyVariable);
    const bool inVariable = variable && *variable;
    // Each test adds 0 or 1. A variable set to an empty string counts as not given.
    const int given = !fromOption.empty() + !file.empty() + inVariable;
    if (given == 0) {
        error = std::string("no API key: give --api-key-file FILE, or set ") + kApiKeyVariable;
        return std::nullopt;
    }
    if (given > 1) {
        error = std::string("the API key is given more than once (--api-key, --api-key-file, ") + kApiKeyVariable +
                "): give it one way only";
        return std::nullopt;
    }
    std::string key;
    if (!fromOption.empty()) {
        key = trimmed(fromOption);
    } else if (inVariable) {
        key = trimmed(variable);
    } else {
        std::ifstream in(file);
        if (!in) {
            error = "cannot read the API key file " + file + ": " + std::strerror(errno);
            return std::nullopt;
        }
        std::string line;
        std::getline(in, line);
        // Also drops the "\r" that getline leaves from a file with Windows line ends.
        key = trimmed(line);
        if (key.empty()) {
            error = "the API key file " + file + " is empty";
            return std::nullopt;
        }
    }
    if (key.empty()) {
        error = "the API key is empty";
        return std::nullopt;
    }
    return key;
}

}  // namespace shop::program
