/*
 * Reads an invoice and its lines into one value and reduces that value to a short digest. The
 * digest is taken over length-prefixed fields in a fixed order, so it depends on the order of the
 * lines as loadInvoice reads them. The two queries fill the structs by position.
 */
#include "web/invoice_snapshot.h"

#include <sodium.h>

namespace shop::web {

namespace {

// "<length>:<bytes>" per field: a field's text can never run into the next one.
void put(std::string& out, const std::string& field) {
    // The length counts bytes. "ab" then "c" gives "2:ab1:c", while "a" then "bc" gives "1:a2:bc";
    // bare text would be "abc" for both.
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

void put(std::string& out, std::int64_t number) { put(out, std::to_string(number)); }

}  // namespace

std::optional<InvoiceSnapshot> loadInvoice(db::Connection& conn, const std::string& publicId) {
    auto q = conn.prepare(
        "SELECT id, customer_id, subtotal, tax, postage, discount, total, state, coupon, fname, lname, phone, tell, "
        "address, state_name, city_name, postal FROM invoices WHERE public_id = ?");
    q.bind(1, publicId);
    if (!q.step()) return std::nullopt;
    // Values go in by position: the column list, these indexes and the member order of
    // InvoiceSnapshot must change together.
    InvoiceSnapshot inv{q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4), q.integer(5), q.integer(6),
                        publicId,     q.text(7),    q.text(8),    q.text(9),    q.text(10),   q.text(11),   q.text(12),
                        q.text(13),   q.text(14),   q.text(15),   q.text(16),   {}};
    // The fixed order matters, since the same lines read in another order would give another
    // digest.
    auto lines = conn.prepare("SELECT product_id, price, count, name FROM invoice_lines WHERE invoice_id = ? ORDER BY rowid");
    lines.bind(1, inv.id);
    while (lines.step()) inv.lines.push_back({lines.integer(0), lines.integer(1), lines.integer(2), lines.text(3)});
    return inv;
}

std::string invoiceDigest(const InvoiceSnapshot& inv) {
    // Changing this prefix, or the fields and their order below, changes the digest of an
    // unchanged invoice, so forms already handed out would stop matching. The state is left out: a
    // change of state alone keeps the digest.
    std::string text = "invoice-v1";
    put(text, inv.publicId);
    for (std::int64_t n : {inv.subtotal, inv.tax, inv.postage, inv.discount, inv.total}) put(text, n);
    for (const std::string* s : {&inv.coupon, &inv.fname, &inv.lname, &inv.phone, &inv.tell, &inv.address, &inv.province,
                                 &inv.city, &inv.postal})
        put(text, *s);
    put(text, static_cast<std::int64_t>(inv.lines.size()));
    for (const auto& l : inv.lines) {
        put(text, l.product);
        put(text, l.name);
        put(text, l.price);
        put(text, l.count);
    }
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

}  // namespace shop::web
