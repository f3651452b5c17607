/*
 * Turns the shop's JSON replies about invoices into records, and amounts and states into the text
 * a customer reads. Both readers first pass the body through one check for a JSON object, then
 * pick members by name with helpers that fall back to a default. An empty optional therefore means
 * an unusable body, while a reply without usable data still carries its status.
 */
#include "account/order_records.h"

#include <nlohmann/json.hpp>

namespace shop {

namespace {

using nlohmann::json;

// An integer is turned into text, so a status sent as 200 or as "200" compares the same; a
// fraction, a boolean or null reads as empty.
std::string textOf(const json& o, const char* name) {
    auto it = o.find(name);
    if (it == o.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

// A number written as a number or as digits (with thousands separators) in a text.
std::int64_t numberOf(const json& o, const char* name) {
    auto it = o.find(name);
    if (it == o.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    // The fraction is cut off, not rounded: 1250.9 gives 1250.
    if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
    if (!it->is_string()) return 0;
    std::int64_t v = 0;
    int digits = 0;
    for (char c : it->get<std::string>()) {
        if (c == ',') continue;
        // A sign, a space, a point or a sixteenth digit makes the whole value 0 instead of a
        // partial number. Fifteen digits fit easily in 64 bits, so the sum below cannot overflow.
        // "1,245,000" skips both commas and gives 1245000.
        if (c < '0' || c > '9' || ++digits > 15) return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

OrderSummary summaryOf(const json& o) {
    // Filled by position, so this order must follow the members of OrderSummary; two swapped texts
    // would still compile.
    return {textOf(o, "fs_id"), textOf(o, "fs_number"), textOf(o, "fs_state"),
            numberOf(o, "fs_date"), numberOf(o, "fs_totall_price"), numberOf(o, "pieces")};
}

std::optional<json> envelope(const std::string& body) {
    // With exceptions off, malformed text gives a discarded value, which is not an object either,
    // so one test covers both.
    auto j = json::parse(body, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

}  // namespace

std::optional<OrderReply<std::vector<OrderSummary>>> readOrderList(const std::string& body, std::size_t limit) {
    auto j = envelope(body);
    if (!j) return std::nullopt;
    OrderReply<std::vector<OrderSummary>> r{textOf(*j, "status"), {}};
    auto data = j->find("data");
    if (data != j->end() && data->is_array())
        for (const auto& o : *data) {
            // The limit counts records kept; entries that are not objects are skipped without
            // using it up.
            if (r.data.size() >= limit) break;
            if (o.is_object()) r.data.push_back(summaryOf(o));
        }
    return r;
}

std::optional<OrderReply<OrderDetail>> readOrderDetail(const std::string& body) {
    auto j = envelope(body);
    if (!j) return std::nullopt;
    OrderReply<OrderDetail> r{textOf(*j, "status"), {}};
    auto data = j->find("data");
    if (data == j->end() || !data->is_object()) return r;
    const json& o = *data;
    OrderDetail& d = r.data;
    d.summary = summaryOf(o);
    d.subtotal = numberOf(o, "fs_price");
    d.tax = numberOf(o, "fs_totall_tax");
    d.postage = numberOf(o, "fs_pirce_post");
    d.discount = numberOf(o, "fs_off_value");
    d.coupon = textOf(o, "code");
    d.fname = textOf(o, "name");
    d.lname = textOf(o, "lname");
    d.phone = textOf(o, "phone");
    d.tell = textOf(o, "tell");
    d.address = textOf(o, "address");
    // "state" is the province here; the invoice's own state comes from "fs_state".
    d.province = textOf(o, "state");
    d.city = textOf(o, "city");
    d.postal = textOf(o, "codeposti");
    d.pageKey = textOf(o, "fs_token");
    auto lines = o.find("lines");
    if (lines != o.end() && lines->is_array())
        for (const auto& l : *lines) {
            if (d.lines.size() >= 500) break;
            if (l.is_object())
                d.lines.push_back({textOf(l, "id"), textOf(l, "name"), textOf(l, "img"), numberOf(l, "price"), numberOf(l, "count")});
        }
    return r;
}

std::string tomanText(std::int64_t amount) {
    std::string digits = std::to_string(amount < 0 ? -amount : amount), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1245000 gets one at i = 1
        // (six left) and i = 4 (three left). The test on i keeps 245000 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (amount < 0 ? "-" : "") + out + " تومان";
}

std::string orderStateText(const std::string& state) {
    if (state == "paid") return "پرداخت شده";
    if (state == "cancelled") return "لغو شده";
    // Any other state, an empty one included, reads as awaiting payment.
    return "در انتظار پرداخت";
}

}  // namespace shop
