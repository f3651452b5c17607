#pragma once
// Lenient readers that fill records from simdjson's document tree. Each one assigns its
// target completely: the value when it has the declared JSON type, the default when it
// does not, so a member that appears twice ends as the last one says.
#include <optional>
#include <string_view>

#include <simdjson.h>

#include "platform/net/records/data01.h"

namespace platform::records {

// The top-level object of a reply body, or nullopt (logged without the body, which may
// hold a verification code) when the body is not one JSON object. The object lives in
// `parser` until its next parse.
std::optional<simdjson::dom::object> parseReplyObject(simdjson::dom::parser& parser,
                                                      std::string_view text);

// "" unless the value is a JSON string.
void readText(simdjson::dom::element value, std::string& out);
// Fills a freshly made record; a value that is not a JSON object leaves it as it is.
void readData01(simdjson::dom::element value, Data01& out);

}  // namespace platform::records
