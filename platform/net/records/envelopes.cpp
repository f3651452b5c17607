/*
 * Turns a reply's text into one of three envelopes in a single forward pass. Each CreateFromJSON
 * makes a Reader and gives envelope() a callback that reads `data`; from there the calls descend
 * through records, members and lists. Each reading method must consume exactly one value, of the
 * right type or not, or the cursor would lose its place. Syntax errors are not tested on the way
 * down: they stick in the cursor, end the loops, and surface at the closing finish().
 */
#include "platform/net/records/envelopes.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <type_traits>

#include "platform/net/records/data01_fields.h"
#include "platform/net/records/json_cursor.h"

namespace platform {
namespace {

using records::JsonCursor;
using Kind = JsonCursor::Kind;

// What the records of one reply may hold in memory beyond the reply text itself.
std::size_t memoryBudget(std::size_t textSize) { return 4 * textSize + (1u << 20); }

// State for one reply, so each parse needs a fresh Reader. `key` is shared by all nesting levels:
// a loop must finish comparing it before it reads the value, because a nested object overwrites
// it.
struct Reader {
    JsonCursor cursor;
    std::size_t textSize;
    std::size_t charged = 0;  // records kept, in bytes, roughly
    std::string key;
    bool cut = false;         // records or list entries were left out

    void text(std::string& out) {
        if (cursor.peek() == Kind::String) cursor.readString(out);
        else {
            // Clearing matters for repeated members: "name": "a" followed by "name": null ends as
            // "".
            out.clear();
            cursor.skipValue();
        }
    }

    template <typename Item, typename ReadItem>
    void list(std::vector<Item>& out, ReadItem readItem) {
        out.clear();
        if (cursor.peek() != Kind::Array) return cursor.skipValue();
        cursor.enterArray();
        while (cursor.nextElement()) {
            if (out.size() >= Data01Lists::kMaxEntries) {
                cut = true;
                // Entries over the cap are still parsed, so a syntax error among them rejects the
                // whole reply.
                cursor.skipValue();
                continue;
            }
            readItem(out.emplace_back());
            // Only the entry's fixed size; its characters are part of the text length that
            // record() charges.
            charged += sizeof(Item);
        }
    }

    void related(mortabet& out) {
        out = mortabet{};
        if (cursor.peek() != Kind::Object) return cursor.skipValue();
        cursor.enterObject();
        while (cursor.nextMember(key)) {
            if (key == "id") text(out.id);
            else if (key == "name") text(out.name);
            else if (key == "is_big") text(out.is_big);
            else if (key == "img") text(out.img);
            else cursor.skipValue();
        }
    }

    // The slot's type selects the branch at compile time. A type added to Data01Target without a
    // branch here stops the build at the static_assert.
    void member(Data01& record, const records::Data01Target& target) {
        std::visit(
            [&](auto field) {
                auto& slot = record.*field;
                using Slot = std::remove_reference_t<decltype(slot)>;
                if constexpr (std::is_same_v<Slot, std::string>) {
                    text(slot);
                } else if constexpr (std::is_same_v<Slot, std::int64_t>) {
                    // Only a JSON integer in the signed 64-bit range counts: 3.0, "3" and 2^63 do not.
                    static const Data01 defaults;  // kashk defaults to 1, the others to 0
                    std::int64_t value = 0;
                    bool integer = false;
                    // readInteger() moves past 3.0 as well, although it returns false, so only
                    // values that are not numbers need skipping.
                    if (cursor.peek() == Kind::Number) integer = cursor.readInteger(value);
                    else cursor.skipValue();
                    // Also undoes an earlier duplicate: "kashk": 5 followed by "kashk": "x" ends
                    // as 1.
                    slot = integer ? value : defaults.*field;
                } else if constexpr (std::is_same_v<Slot, bool>) {
                    // peek() judges by the first letter; skipValue() then checks the whole word
                    // and fails the cursor on a misspelt one.
                    slot = cursor.peek() == Kind::True;
                    cursor.skipValue();
                } else if constexpr (std::is_same_v<Slot, std::vector<std::string>>) {
                    list(slot, [this](std::string& s) { text(s); });
                } else {
                    static_assert(std::is_same_v<Slot, std::vector<mortabet>>);
                    list(slot, [this](mortabet& m) { related(m); });
                }
            },
            target);
    }

    // A record; a value that is not an object leaves it as it is.
    void record(Data01& out) {
        if (cursor.peek() != Kind::Object) return cursor.skipValue();
        const std::size_t from = cursor.offset();
        cursor.enterObject();
        while (cursor.nextMember(key)) {
            if (const records::Data01Field* known = records::findData01Field(key)) member(out, known->target);
            else cursor.skipValue();
        }
        // The strings of a record are never longer than its text.
        charged += sizeof(Data01) + (cursor.offset() - from);
    }

    void records(std::vector<Data01>& out, std::size_t maxRecords) {
        // A repeated `data` member starts the list again, while `charged` and `cut` carry over.
        out.clear();
        if (cursor.peek() != Kind::Array) return cursor.skipValue();
        cursor.enterArray();
        out.reserve(std::min<std::size_t>(maxRecords, 64));  // growing moves every record
        // A reply of 100,000 bytes may hold 400,000 + 1,048,576 = 1,448,576 bytes. This is tested
        // between records, so the record that crosses the limit is kept whole.
        const std::size_t budget = memoryBudget(textSize);
        while (cursor.nextElement()) {
            if (out.size() >= maxRecords || charged > budget) {
                if (!cut) spdlog::info("list reply: only the first {} records are read", out.size());
                cut = true;
                cursor.skipValue();
                continue;
            }
            // The slot is added before the element is read, so one of the wrong type still holds
            // its position as a default record.
            record(out.emplace_back());
        }
    }

    // Reads the envelope's members; nullopt (logged without the body, which may hold a
    // verification code) unless the whole text is one JSON object.
    template <typename Envelope, typename ReadData>
    std::optional<Envelope> envelope(ReadData readData) {
        Envelope result;
        if (cursor.peek() != Kind::Object) {
            cursor.skipValue();
            // finish() separates sound JSON of another kind, such as [], from text that does not
            // parse.
            if (cursor.finish()) spdlog::warn("reply is JSON but not an object ({} bytes)", textSize);
            else spdlog::warn("reply is not JSON ({}; {} bytes)", textSize == 0 ? "empty" : cursor.error(), textSize);
            return std::nullopt;
        }
        cursor.enterObject();
        while (cursor.nextMember(key)) {
            if (key == "status") text(result.status);
            else if (key == "data") readData(result.data);
            else cursor.skipValue();
        }
        // Catches errors met anywhere above as well as text after the closing brace; the partly
        // filled result is then dropped.
        if (!cursor.finish()) {
            spdlog::warn("reply is not JSON ({}; {} bytes)", cursor.error(), textSize);
            return std::nullopt;
        }
        return result;
    }
};

}  // namespace

std::optional<PhotoData> PhotoData::CreateFromJSON(std::string_view text, std::size_t maxRecords) {
    Reader r{JsonCursor(text), text.size()};
    // With maxRecords 0 nothing is kept, yet the list is still checked.
    return r.envelope<PhotoData>([&](std::vector<Data01>& data) { r.records(data, maxRecords); });
}

std::optional<PhotoData1> PhotoData1::CreateFromJSON(std::string_view text) {
    Reader r{JsonCursor(text), text.size()};
    return r.envelope<PhotoData1>([&](Data01& data) {
        data = Data01{};  // a repeated `data` member replaces the earlier one
        r.record(data);
    });
}

std::optional<PhotoData3> PhotoData3::CreateFromJSON(std::string_view text) {
    Reader r{JsonCursor(text), text.size()};
    return r.envelope<PhotoData3>([&](std::string& data) { r.text(data); });
}

}  // namespace platform
