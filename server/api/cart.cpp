/*
 * Keeps each customer's cart and prices it, from the first added product to the invoice and the
 * receipt. The handlers find their customer through cartTarget and stop at its failure. Prices
 * come from the products table at the time of the call, not from the form; subtotalOf and
 * figuresFor turn them into amounts, shared by taxAndPrice and generateInvoice so that both
 * calculate alike. generateInvoice copies the cart into the customer's open invoice in one
 * transaction, and reportPayment later confirms a paid invoice by its authority.
 */
#include "api/cart.h"

#include "api/accounts.h"
#include "api/catalog.h"
#include "util/secrets.h"
#include "util/text.h"
#include "web/page_keys.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>

namespace shop::api {

using namespace pricing;

namespace {

// The statement must stand on a row of kLineQuery, whose column order is relied on here. Ids,
// count and is_big go out as strings, the weight as a number.
Json lineRecord(const db::Statement& q, const std::string& origin) {
    // Columns: basket id, product id, name, price, count, is_big, weight.
    return Json{{"basket_id", std::to_string(q.integer(0))},
                {"id", std::to_string(q.integer(1))},
                {"name", q.text(2)},
                {"img", origin + productPicturePath(q.integer(1), 1)},
                {"price", text::formatToman(q.integer(3))},
                {"count", std::to_string(q.integer(4))},
                {"is_big", q.integer(5) ? "1" : "0"},
                {"pro_vazn", q.integer(6)}};
}

// Ends after the customer condition with a blank, so callers append "AND ..." or "ORDER BY ..."
// directly. The customer is always parameter 1 and appended parameters start at 2. The inner join
// leaves out a line whose product no longer exists.
constexpr const char* kLineQuery =
    "SELECT l.id, p.id, p.name, p.price, l.count, p.is_big, p.weight FROM cart_lines l "
    "JOIN products p ON p.id = l.product_id WHERE l.customer_id = ? ";

// A percent above 0 takes precedence over the fixed amount, and a maxDiscount of 0 means no cap.
// minSubtotal is not looked at by discountOn: callers must compare it first.
struct Coupon {
    std::string code;
    std::int64_t percent = 0, amount = 0, maxDiscount = 0, minSubtotal = 0;

    // For example, 15 percent of 250000 is 37500, which a maxDiscount of 30000 cuts to 30000. A
    // fixed amount of 50000 on a subtotal of 40000 gives 40000.
    std::int64_t discountOn(std::int64_t subtotal) const {
        std::int64_t d = percent > 0 ? subtotal * percent / 100 : amount;
        if (maxDiscount > 0) d = std::min(d, maxDiscount);
        // Keeps the discount from exceeding the goods, so the amount left to tax cannot fall below
        // zero. std::clamp requires its upper bound not to be below the lower, so subtotal must
        // not be negative.
        return std::clamp<std::int64_t>(d, 0, subtotal);
    }
};

// An inactive coupon looks the same as an unknown one. The SELECT order must match the order in
// which Coupon declares its fields, since they are filled by position.
std::optional<Coupon> findCoupon(db::Connection& conn, std::string_view code) {
    auto q = conn.prepare("SELECT code, percent, amount, max_discount, min_subtotal FROM coupons WHERE code = ? AND active = 1");
    q.bind(1, code);
    if (!q.step()) return std::nullopt;
    return Coupon{q.text(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4)};
}

struct CartLine {
    std::int64_t product, price, count;
    std::string name;
};

// Reads the lines in a fixed order, by line id. The columns are picked to fit CartLine's field
// order, which differs from the query's: product, price, count, then name.
std::vector<CartLine> cartLines(db::Connection& conn, std::int64_t customer) {
    auto q = conn.prepare(std::string(kLineQuery) + "ORDER BY l.id");
    q.bind(1, customer);
    std::vector<CartLine> lines;
    while (q.step()) lines.push_back({q.integer(1), q.integer(3), q.integer(4), q.text(2)});
    return lines;
}

// Whole currency units throughout, with no rounding; an empty cart gives 0.
std::int64_t subtotalOf(const std::vector<CartLine>& lines) {
    std::int64_t s = 0;
    for (const auto& l : lines) s += l.price * l.count;
    return s;
}

// Postage of a province named in the form, else of the customer's own province.
std::int64_t postageFor(db::Connection& conn, std::int64_t customer, std::string_view stateName) {
    auto byName = conn.prepare("SELECT postage FROM states WHERE name = ?");
    byName.bind(1, text::trim(stateName));
    // The form's state wins, so the customer can ask the postage for another place than the one in
    // the profile. An empty or unknown name falls through to the customer's own state, and without
    // one to kDefaultPostage.
    if (byName.step()) return byName.integer(0);
    auto own = conn.prepare("SELECT s.postage FROM customers c JOIN states s ON CAST(s.id AS TEXT) = c.state_id WHERE c.id = ?");
    own.bind(1, customer);
    if (own.step()) return own.integer(0);
    return kDefaultPostage;
}

// postage is what this order is charged and may be 0; provincePostage keeps the ordinary rate,
// which replies still show as post_price when shipping is free.
struct Figures {
    std::int64_t subtotal = 0, discount = 0, tax = 0, postage = 0, provincePostage = 0, total = 0;
};

// Taking a tax of 10 percent as an example, a subtotal of 1000 with 100 off is taxed on 900, which
// gives 90; with postage of 50 the total is 1000 - 100 + 90 + 50 = 1040. The integer division
// drops any fraction of the tax.
Figures figuresFor(std::int64_t subtotal, const Coupon* coupon, std::int64_t provincePostage) {
    Figures f;
    f.subtotal = subtotal;
    f.discount = coupon ? coupon->discountOn(subtotal) : 0;
    f.tax = (subtotal - f.discount) * kTaxPercent / 100;
    f.provincePostage = provincePostage;
    // Tested on the subtotal before the discount, so using a coupon does not cost the customer
    // free shipping.
    f.postage = subtotal >= kFreeShippingFrom ? 0 : provincePostage;
    f.total = subtotal - f.discount + f.tax + f.postage;
    return f;
}

bool productExists(db::Connection& conn, std::int64_t id) {
    auto q = conn.prepare("SELECT 1 FROM products WHERE id = ?");
    q.bind(1, id);
    return q.step();
}  // the statement ends here: a pending read would block this connection's next write

// failure is null on success, otherwise the status to reply with; customer means something only
// when failure is null.
struct CartTarget {
    std::int64_t customer = 0;
    const char* failure = nullptr;
};

CartTarget cartTarget(db::Connection& conn, const Call& c) {
    auto customer = findCustomer(conn, c.field("user_id"));
    if (!customer) return {0, status::forbidden};
    return {*customer, nullptr};
}

}  // namespace

Reply addToCart(Services& s, const Call& c) {
    std::string countText(text::trim(c.field("count")));
    // A missing count means one piece. Text that does not parse stays nullopt and is refused
    // below, so it is not mistaken for a missing count.
    auto count = countText.empty() ? std::optional<std::int64_t>(1) : text::parseCount(countText);
    auto product = text::parseCount(text::trim(c.field("product_id")));
    if (!count || *count < 1 || *count > kMaxLineCount || !product) return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    if (!productExists(*conn, *product)) return Reply::fail(status::notFound, Envelope::Record);
    // One statement, so concurrent adds of the same product never lose a piece.
    conn->prepare(
            "INSERT INTO cart_lines (customer_id, product_id, count) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (customer_id, product_id) DO UPDATE SET count = cart_lines.count + excluded.count "
            "WHERE cart_lines.count + excluded.count <= ?4")
        .bind(1, t.customer).bind(2, *product).bind(3, *count).bind(4, kMaxLineCount).run();
    // No change means the sum would pass kMaxLineCount: a line two short of the limit takes two
    // more pieces but refuses three, and keeps the count it had.
    if (conn->changes() == 0) return Reply::fail(status::invalid, Envelope::Record);
    // Read again rather than built from the form, because the reply must show the merged count
    // along with the product's name and price.
    auto q = conn->prepare(std::string(kLineQuery) + "AND l.product_id = ?");
    q.bind(1, t.customer).bind(2, *product);
    if (!q.step()) return Reply::fail(status::notFound, Envelope::Record);
    return Reply::ok(lineRecord(q, c.origin));
}

Reply cart(Services& s, const Call& c) {
    // The badge request names its offset "offset " (trailing blank); paging is accepted but a cart is small.
    auto page = readPage(c.field("limit"), c.form.getAny({"offset", "offset "}), 100);
    if (!page) return Reply::fail(status::invalid, Envelope::List);
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::List);
    // The fixed order by line id keeps pages from overlapping or skipping lines while the cart is
    // unchanged.
    auto q = conn->prepare(std::string(kLineQuery) + "ORDER BY l.id LIMIT ? OFFSET ?");
    q.bind(1, t.customer).bind(2, page->limit).bind(3, page->offset);
    Json list = Json::array();
    while (q.step()) list.push_back(lineRecord(q, c.origin));
    // An empty cart answers "404": the client then shows its empty-cart notice and hides the badge.
    if (list.empty()) return Reply::fail(status::notFound, Envelope::List);
    return Reply::ok(std::move(list));
}

Reply updateCart(Services& s, const Call& c) {
    // Parsed with a sign because zero and negative counts are valid here: they remove the line.
    auto count = text::parseSigned(text::trim(c.field("count")));
    auto product = text::parseCount(text::trim(c.field("product_id")));
    if (!count || !product || *count > kMaxLineCount) return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    // Unlike deleteCartLine, this answers ok even when there was no such line, so repeating the
    // removal does no harm.
    if (*count <= 0) {
        conn->prepare("DELETE FROM cart_lines WHERE customer_id = ? AND product_id = ?").bind(1, t.customer).bind(2, *product).run();
        return Reply::ok({{"id", std::to_string(*product)}, {"count", "0"}});
    }
    // Sets the count outright where addToCart adds to it. It does not create a line either: a
    // product that is not in the cart ends in notFound.
    conn->prepare("UPDATE cart_lines SET count = ? WHERE customer_id = ? AND product_id = ?")
        .bind(1, *count).bind(2, t.customer).bind(3, *product).run();
    if (conn->changes() == 0) return Reply::fail(status::notFound, Envelope::Record);
    auto q = conn->prepare(std::string(kLineQuery) + "AND l.product_id = ?");
    q.bind(1, t.customer).bind(2, *product);
    if (!q.step()) return Reply::fail(status::notFound, Envelope::Record);
    return Reply::ok(lineRecord(q, c.origin));
}

Reply deleteCartLine(Services& s, const Call& c) {
    // This is the id of the cart line, sent out as "basket_id" by lineRecord, not the product id
    // that updateCart works with.
    auto basket = text::parseCount(text::trim(c.field("basket_id")));
    if (!basket) return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    // Only the caller's own line: another customer's basket id matches nothing.
    conn->prepare("DELETE FROM cart_lines WHERE id = ? AND customer_id = ?").bind(1, *basket).bind(2, t.customer).run();
    if (conn->changes() == 0) return Reply::fail(status::notFound, Envelope::Record);
    return Reply::ok({{"basket_id", std::to_string(*basket)}});
}

Reply applyCoupon(Services& s, const Call& c) {
    std::string code(text::trim(c.field("off_code")));
    if (code.empty() || code.size() > 64) return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    auto coupon = findCoupon(*conn, code);
    if (!coupon) return Reply::fail(status::notFound, Envelope::Record);
    std::int64_t subtotal = subtotalOf(cartLines(*conn, t.customer));
    // A subtotal equal to the minimum qualifies. generateInvoice applies the same test, so a code
    // accepted here also holds there while cart and coupon stay the same.
    if (subtotal < coupon->minSubtotal) return Reply::fail(status::forbidden, Envelope::Record);
    // Only a preview: nothing is stored, and the code has to be sent again as "off_code" to
    // generateInvoice to have effect.
    return Reply::ok({{"code", coupon->code}, {"fs_off_value", coupon->discountOn(subtotal)}});
}

Reply taxAndPrice(Services& s, const Call& c) {
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    // No coupon is passed, so the tax covers the full subtotal. The invoice shows less tax when a
    // coupon lowers the amount.
    auto f = figuresFor(subtotalOf(cartLines(*conn, t.customer)), nullptr, postageFor(*conn, t.customer, c.field("state")));
    // `post` is the subtotal from which shipping is free.
    return Reply::ok({{"post", kFreeShippingFrom}, {"post_price", f.provincePostage}, {"fs_totall_tax", f.tax}, {"kashk", 1}});
}

Reply generateInvoice(Services& s, const Call& c) {
    for (const char* name : {"name", "lname", "phone", "tell", "state", "city", "codeposti", "off_code"})
        if (text::codePointCount(c.field(name)) > 100) return Reply::fail(status::invalid, Envelope::Record);
    if (text::codePointCount(c.field("address")) > 500) return Reply::fail(status::invalid, Envelope::Record);
    std::string couponCode(text::trim(c.field("off_code")));
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    // Opened before the cart is read, so the lines, figures and invoice are written as one unit.
    // The early returns below leave without a commit and so keep no half-made invoice.
    db::Transaction tx(*conn);
    auto lines = cartLines(*conn, t.customer);
    if (lines.empty()) return Reply::fail(status::notFound, Envelope::Record);
    std::optional<Coupon> coupon;
    std::int64_t subtotal = subtotalOf(lines);
    if (!couponCode.empty()) {
        coupon = findCoupon(*conn, couponCode);
        // A code that does not apply is refused rather than silently dropped.
        if (!coupon || subtotal < coupon->minSubtotal) return Reply::fail(status::forbidden, Envelope::Record);
    }
    // figuresFor takes a pointer so that null can mean no coupon; it points into the local
    // optional and is not kept after the call.
    auto f = figuresFor(subtotal, coupon ? &*coupon : nullptr, postageFor(*conn, t.customer, c.field("state")));

    // Checkout asks for the invoice several times while the customer decides;
    // the customer's one open invoice follows the cart until it is paid.
    std::int64_t invoiceId = 0;
    std::string publicId;
    auto open = conn->prepare("SELECT id, public_id FROM invoices WHERE customer_id = ? AND state = 'open' ORDER BY id DESC LIMIT 1");
    open.bind(1, t.customer);
    // Reusing the open invoice keeps its public id the same across repeated requests, so an id the
    // app already holds stays valid while the amounts change.
    if (open.step()) {
        invoiceId = open.integer(0);
        publicId = open.text(1);
    } else {
        publicId = secrets::randomHex(8);
        // The zeros only hold the place: the UPDATE below fills in the figures for new and reused
        // invoices alike, so there is a single statement to maintain.
        auto ins = conn->prepare("INSERT INTO invoices (public_id, customer_id, subtotal, tax, postage, discount, total, created_at) "
                                 "VALUES (?, ?, 0, 0, 0, 0, 0, ?) RETURNING id");
        ins.bind(1, publicId).bind(2, t.customer).bind(3, c.now);
        if (!ins.step()) return Reply::fail(status::internal, Envelope::Record);
        invoiceId = ins.integer(0);
        ins.run();
    }
    // created_at is written on every call, so on an open invoice it tells when the invoice was
    // last refreshed, not when it was first made.
    auto upd = conn->prepare(
        "UPDATE invoices SET subtotal = ?, tax = ?, postage = ?, discount = ?, total = ?, coupon = ?, fname = ?, "
        "lname = ?, phone = ?, tell = ?, address = ?, state_name = ?, city_name = ?, postal = ?, created_at = ? WHERE id = ?");
    upd.bind(1, f.subtotal).bind(2, f.tax).bind(3, f.postage).bind(4, f.discount).bind(5, f.total);
    upd.bind(6, coupon ? coupon->code : std::string()).bind(7, c.field("name")).bind(8, c.field("lname"));
    upd.bind(9, c.field("phone")).bind(10, c.field("tell")).bind(11, c.field("address")).bind(12, c.field("state"));
    upd.bind(13, c.field("city")).bind(14, c.field("codeposti")).bind(15, c.now).bind(16, invoiceId).run();
    // Replacing all the lines is simpler than comparing them, and makes products taken out of the
    // cart vanish from the invoice too.
    conn->prepare("DELETE FROM invoice_lines WHERE invoice_id = ?").bind(1, invoiceId).run();
    // Name and price are copied into the invoice, so a later change to the product does not alter
    // what this invoice lists.
    for (const auto& l : lines)
        conn->prepare("INSERT INTO invoice_lines (invoice_id, product_id, name, price, count) VALUES (?,?,?,?,?)")
            .bind(1, invoiceId).bind(2, l.product).bind(3, l.name).bind(4, l.price).bind(5, l.count).run();
    // The page's key goes only to this caller: the invoice now holds the delivery details it sent.
    const std::string pageKey = web::issuePageKey(*conn, invoiceId);
    // The page key is issued before this commit on the same connection, so it is saved together
    // with the invoice it opens.
    tx.commit();
    return Reply::ok({{"fs_id", publicId},
                      {"fs_token", pageKey},
                      {"fs_totall_tax", f.tax},
                      {"fs_pirce_post", f.postage},
                      {"fs_off_value", f.discount},
                      {"fs_totall_price", f.total},
                      {"post", kFreeShippingFrom},
                      {"post_price", f.provincePostage},
                      {"code", coupon ? coupon->code : std::string()}});
}

Reply reportPayment(Services& s, const Call& c) {
    std::string authority(text::trim(c.field("Authority")));
    // Accepts 1 to 64 letters or digits. The cast to unsigned char is required because
    // std::isalnum is undefined for negative char values.
    if (authority.empty() || authority.size() > 64 ||
        !std::all_of(authority.begin(), authority.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
        return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto t = cartTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    std::string fsId(text::trim(c.field("fs_id")));
    // Asks for both the public id and the customer, so an invoice of someone else is answered as
    // not found. This handler only reads the invoice: it does not mark it as paid.
    auto q = conn->prepare("SELECT authority, state, id, total FROM invoices WHERE public_id = ? AND customer_id = ?");
    q.bind(1, fsId).bind(2, t.customer);
    if (!q.step()) return Reply::fail(status::notFound, Envelope::Record);
    // Only the authority that the gateway issued when this invoice was paid counts.
    if (q.text(1) != "paid" || q.text(0).empty() || !secrets::equalSecrets(q.text(0), authority))
        return Reply::fail(status::forbidden, Envelope::Record);
    spdlog::info("payment of an invoice of customer {} confirmed by its authority", t.customer);
    // The receipt the app shows names the invoice and what was paid.
    return Reply::ok({{"fs_id", fsId}, {"fs_number", std::to_string(q.integer(2))}, {"fs_totall_price", q.integer(3)}});
}

}  // namespace shop::api
