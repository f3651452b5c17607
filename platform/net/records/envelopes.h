#pragma once
// The three reply envelopes of the shop server. CreateFromJSON gives nullopt when the
// body is not exactly one JSON object (empty, cut short, an HTML error page, an array,
// invalid UTF-8). Inside an object, members are matched by exact name and read only
// as their declared JSON type: a missing member, or one of another type (null, a
// number where text is declared, "3" where an integer is declared), keeps its default
// ("", 0, false, an empty list; kashk 1). Members the records do not have are ignored.
// In a list, every position is kept up to its cap, and an element of the wrong type is
// the default. Nesting deeper than 1024 levels counts as not JSON.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/records/data01.h"

namespace platform {

// Lists inside a record (slides, gallery, related products) keep this many entries.
struct Data01Lists {
    static constexpr std::size_t kMaxEntries = 256;
};

// List replies.
struct PhotoData {
    std::string status;
    std::vector<Data01> data;  // empty when `data` is missing or not a list

    // Lists longer than a caller can show are cut: at most `maxRecords` records are read
    // (the request's own limit where it has one), and no more than the reply's size
    // warrants in memory (about four times its text); the rest is checked, not kept,
    // and the cut is logged once.
    static constexpr std::size_t kMaxRecords = 1000;
    static std::optional<PhotoData> CreateFromJSON(std::string_view text, std::size_t maxRecords = kMaxRecords);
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
