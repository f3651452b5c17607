#pragma once
// The shop's answers about a customer's invoices, read leniently: a member that is missing
// or of another type reads as empty or 0, as with every reply of the shop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop {

struct OrderSummary {
    std::string fsId;      // the invoice's id on the shop, for its page and the bank page
    std::string number;    // the number the customer reads
    std::string state;     // "paid", "open" or "cancelled"
    std::int64_t date = 0; // seconds since the epoch
    std::int64_t total = 0;
    std::int64_t pieces = 0;
};

struct OrderLine {
    std::string productId, name, img;
    std::int64_t price = 0, count = 0;
};

struct OrderDetail {
    OrderSummary summary;
    std::int64_t subtotal = 0, tax = 0, postage = 0, discount = 0;
    std::string coupon, fname, lname, phone, tell, address, province, city, postal;
    std::string pageKey;  // the bank page's key, for an invoice still to pay
    std::vector<OrderLine> lines;
};

template <class T>
struct OrderReply {
    std::string status;
    T data;
};

// nullopt for a body that is not a JSON object; at most `limit` records are kept.
std::optional<OrderReply<std::vector<OrderSummary>>> readOrderList(const std::string& body, std::size_t limit);
std::optional<OrderReply<OrderDetail>> readOrderDetail(const std::string& body);

// "1,245,000 تومان".
std::string tomanText(std::int64_t amount);

// The state as the customer reads it.
std::string orderStateText(const std::string& state);

}  // namespace shop
