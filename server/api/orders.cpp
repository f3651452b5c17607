#include "api/orders.h"

#include "api/accounts.h"
#include "api/catalog.h"
#include "util/text.h"
#include "web/page_keys.h"

namespace shop::api {

namespace {

// The customer's name for an invoice's state; the store keeps "open" for one not paid yet.
const char* stateName(const std::string& stored) {
    if (stored == "paid") return "paid";
    if (stored == "cancelled") return "cancelled";
    return "open";
}

constexpr const char* kInvoiceColumns =
    "i.id, i.public_id, i.state, i.created_at, i.total, "
    "(SELECT COALESCE(SUM(l.count), 0) FROM invoice_lines l WHERE l.invoice_id = i.id)";

Json summary(const db::Statement& q) {
    return Fields(6)
        .add("fs_id", q.text(1))
        .add("fs_number", std::to_string(q.integer(0)))
        .add("fs_state", stateName(q.text(2)))
        .add("fs_date", q.integer(3))
        .add("fs_totall_price", q.integer(4))
        .add("pieces", q.integer(5))
        .take();
}

}  // namespace

Reply invoices(Services& s, const Call& c) {
    auto page = readPage(c.field("limit"), c.field("offset"), 50);
    if (!page) return Reply::fail(status::invalid, Envelope::List);
    auto customer = provenCustomer(s, c);
    if (!customer) return Reply::fail(status::forbidden, Envelope::List);
    auto conn = s.pool.acquire();
    // Ids grow with each new invoice, so they order the list by age and keep the pages
    // steady while the open invoice's figures and time change under checkout.
    auto q = conn->prepare(std::string("SELECT ") + kInvoiceColumns +
                           " FROM invoices i WHERE i.customer_id = ? ORDER BY i.id DESC LIMIT ? OFFSET ?");
    q.bind(1, *customer).bind(2, page->limit).bind(3, page->offset);
    Json list = Json::array();
    while (q.step()) list.push_back(summary(q));
    return Reply::ok(std::move(list));
}

Reply invoice(Services& s, const Call& c) {
    std::string fsId(text::trim(c.field("fs_id")));
    if (fsId.empty() || fsId.size() > 64) return Reply::fail(status::invalid, Envelope::Record);
    auto customer = provenCustomer(s, c);
    if (!customer) return Reply::fail(status::forbidden, Envelope::Record);
    auto conn = s.pool.acquire();
    // Another customer's invoice is simply not found.
    auto q = conn->prepare(std::string("SELECT ") + kInvoiceColumns +
                           ", i.subtotal, i.tax, i.postage, i.discount, i.coupon, i.fname, i.lname, i.phone, i.tell, "
                           "i.address, i.state_name, i.city_name, i.postal FROM invoices i WHERE i.public_id = ? AND i.customer_id = ?");
    q.bind(1, fsId).bind(2, *customer);
    if (!q.step()) return Reply::fail(status::notFound, Envelope::Record);
    Json record = summary(q);
    record["fs_price"] = q.integer(6);
    record["fs_totall_tax"] = q.integer(7);
    record["fs_pirce_post"] = q.integer(8);
    record["fs_off_value"] = q.integer(9);
    record["code"] = q.text(10);
    record["name"] = q.text(11);
    record["lname"] = q.text(12);
    record["phone"] = q.text(13);
    record["tell"] = q.text(14);
    record["address"] = q.text(15);
    record["state"] = q.text(16);
    record["city"] = q.text(17);
    record["codeposti"] = q.text(18);
    const std::int64_t rowId = q.integer(0);
    auto lq = conn->prepare("SELECT product_id, name, price, count FROM invoice_lines WHERE invoice_id = ? ORDER BY rowid");
    lq.bind(1, rowId);
    Json lines = Json::array();
    while (lq.step())
        lines.push_back(Fields(5)
                            .add("id", std::to_string(lq.integer(0)))
                            .add("name", lq.text(1))
                            .add("img", c.origin + productPicturePath(lq.integer(0), 1))
                            .add("price", lq.integer(2))
                            .add("count", lq.integer(3))
                            .take());
    record["lines"] = std::move(lines);
    // The customer, proven by the password, pays an open invoice from here: asked for
    // with "page_key", a fresh key for its bank page, which voids the one the checkout was
    // given. Only then, so looking at an invoice never voids a bank page left open.
    if (c.field("page_key") == "1" && q.text(2) != "paid" && q.text(2) != "cancelled")
        record["fs_token"] = web::issuePageKey(*conn, rowId);
    return Reply::ok(std::move(record));
}

}  // namespace shop::api
