#pragma once
// The three reply envelopes of the shop server. CreateFromJSON gives nullopt when the
// body is not exactly one JSON object (empty, cut short, an HTML error page, an array,
// invalid UTF-8). Inside an object, members are matched by exact name and read only
// as their declared JSON type: a missing member, or one of another type (null, a
// number where text is declared, "3" where an integer is declared), keeps its default
// ("", 0, false, an empty list; kashk 1). Members the records do not have are ignored.
// In a list, every position is kept, and an element of the wrong type is the default.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/records/data01.h"

namespace platform {

// List replies.
struct PhotoData {
    std::string status;
    std::vector<Data01> data;  // empty when `data` is missing or not a list

    static std::optional<PhotoData> CreateFromJSON(std::string_view text);
};

// Single-record replies.
struct PhotoData1 {
    std::string status;
    Data01 data;  // all defaults when `data` is missing or not an object

    static std::optional<PhotoData1> CreateFromJSON(std::string_view text);
};

// "/sendsms": `data` is the verification code.
struct PhotoData3 {
    std::string status;
    std::string data;  // "" when `data` is missing or not text

    static std::optional<PhotoData3> CreateFromJSON(std::string_view text);
};

}  // namespace platform
