#pragma once
// URL-encoded form bodies as the shop client sends them. Parsed here rather
// than by the HTTP library so that a missing or unusual Content-Type, field
// names with trailing blanks and broken encodings are all handled one way.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shop::http {

class Form {
public:
    // nullopt when the body is not a well-formed form: a bad percent escape,
    // invalid UTF-8 in a name or value, or more than `maxFields` fields.
    static std::optional<Form> parse(std::string_view body, std::size_t maxFields = 64);

    bool has(const std::string& name) const { return fields_.count(name) != 0; }
    // The value of the first field of that name, "" when absent.
    const std::string& get(const std::string& name) const;
    // The first of several spellings that is present, "" when none.
    const std::string& getAny(std::initializer_list<const char*> names) const;

private:
    std::map<std::string, std::string> fields_;
};

// Decodes %XX escapes and, in form fields, "+" as a blank; nullopt on a malformed escape.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsBlank = true);

}  // namespace shop::http
