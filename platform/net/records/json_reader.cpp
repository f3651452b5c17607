/*
 * Turns a reply body into a simdjson tree and copies it into records. parseReplyObject() yields
 * the top-level object. readData01() then walks an object's members in document order, looks each
 * key up with findData01Field(), and readMember() picks the reader that fits the type of the
 * record member. Text is copied out, so a filled record does not depend on the parser, while
 * elements do until its next parse.
 */
#include "platform/net/records/json_reader.h"

#include <cstdint>
#include <type_traits>

#include <spdlog/spdlog.h>

#include "platform/net/records/data01_fields.h"

namespace platform::records {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Only a JSON integer in the signed 64-bit range counts: 3.0, "3" and 2^63 do not.
void readInteger(element value, std::int64_t& out, std::int64_t fallback) {
    std::int64_t number = 0;
    // simdjson tags 3.0 as DOUBLE and 9223372036854775808 as UINT64, so the type test turns both
    // away before get() is tried.
    const bool isInteger = value.type() == element_type::INT64 && value.get(number) == simdjson::SUCCESS;
    out = isInteger ? number : fallback;
}

void readBool(element value, bool& out) {
    bool flag = false;
    // A failed get() yields false whatever the record held before; 1 and "true" are not JSON
    // booleans and give false too.
    out = value.get(flag) == simdjson::SUCCESS && flag;
}

void readMortabet(element value, mortabet& out) {
    // Reset before the type test, so a non-object gives a default item and a repeated member keeps
    // nothing from its first appearance.
    out = mortabet{};
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS) return;
    for (const auto field : object) {
        if (field.key == "id") readText(field.value, out.id);
        else if (field.key == "name") readText(field.value, out.name);
        else if (field.key == "is_big") readText(field.value, out.is_big);
        else if (field.key == "img") readText(field.value, out.img);
    }
}

// Every position of the list is kept; an element of the wrong type is its default.
template <typename Item, typename ReadItem>
void readList(element value, std::vector<Item>& out, ReadItem readItem) {
    // Cleared before the type test: a value that is not an array leaves an empty list, not the
    // previous one. For a list of strings, [1, "a"] becomes "", "a".
    out.clear();
    simdjson::dom::array list;
    if (value.get(list) != simdjson::SUCCESS) return;
    out.resize(list.size());
    std::size_t i = 0;
    for (element item : list) readItem(item, out[i++]);
}

void readMember(element value, Data01& record, const Data01Target& target) {
    std::visit(
        [&](auto member) {
            // The target is a pointer to member, so the type of the slot selects the branch at
            // compile time.
            auto& slot = record.*member;
            using Slot = std::remove_reference_t<decltype(slot)>;
            if constexpr (std::is_same_v<Slot, std::string>) {
                readText(value, slot);
            } else if constexpr (std::is_same_v<Slot, std::int64_t>) {
                static const Data01 defaults;  // kashk defaults to 1, the others to 0
                readInteger(value, slot, defaults.*member);
            } else if constexpr (std::is_same_v<Slot, bool>) {
                readBool(value, slot);
            } else if constexpr (std::is_same_v<Slot, std::vector<std::string>>) {
                readList(value, slot, readText);
            } else {
                // A new member type in Data01Target stops the build here until it gets a branch of
                // its own.
                static_assert(std::is_same_v<Slot, std::vector<mortabet>>);
                readList(value, slot, readMortabet);
            }
        },
        target);
}

}  // namespace

std::optional<simdjson::dom::object> parseReplyObject(simdjson::dom::parser& parser,
                                                      std::string_view text) {
    element root;
    // The parser copies the text into its own padded buffer: reply bodies carry no padding.
    if (const auto error = parser.parse(text.data(), text.size(), true).get(root)) {
        spdlog::warn("reply is not JSON ({}; {} bytes)", simdjson::error_message(error), text.size());
        return std::nullopt;
    }
    simdjson::dom::object object;
    if (root.get(object) != simdjson::SUCCESS) {
        spdlog::warn("reply is JSON but not an object ({} bytes)", text.size());
        return std::nullopt;
    }
    return object;
}

void readText(element value, std::string& out) {
    std::string_view text;
    if (value.get(text) == simdjson::SUCCESS) out.assign(text);
    else out.clear();
}

void readData01(element value, Data01& out) {
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS) return;
    for (const auto field : object) {
        // Keys without a table entry are passed over. Members the object lacks are not touched,
        // which is why the caller hands in a fresh record.
        if (const Data01Field* known = findData01Field(field.key)) {
            readMember(field.value, out, known->target);
        }
    }
}

}  // namespace platform::records
