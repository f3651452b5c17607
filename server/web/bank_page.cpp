/*
 * Renders an invoice as a payment page and records its payment. showInvoice() only reads: it puts
 * the stored total into a hidden field of the form. confirmInvoice() takes that form back,
 * compares the total with the invoice as it is now, and then updates the invoice, the cart and the
 * sales counts in one transaction. Both turn down an unknown gateway just like an unknown invoice,
 * and both treat the state "paid" as final. The helpers above them build the HTML around texts
 * that are escaped on the way in.
 */
#include "web/bank_page.h"

#include "http/form.h"
#include "util/secrets.h"
#include "util/text.h"

#include <spdlog/spdlog.h>

namespace shop::web {

namespace {

// Also serves as the list of accepted gateways: nullptr means the gateway is unknown, and callers
// must test for it before using the name.
const char* gatewayName(const std::string& gateway) {
    if (gateway == "1") return "درگاه بانک ملت";
    if (gateway == "4") return "درگاه زرین‌پال";
    return nullptr;
}

// Escapes `title` but inserts `body` as markup, so callers escape every outside text they put into
// `body`.
std::string pageShell(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           text::htmlEscape(title) +
           "</title><style>body{font-family:sans-serif;margin:2em;background:#f6f6f6;color:#222}"
           "main{max-width:32em;margin:auto;background:#fff;padding:1.5em;border-radius:8px}"
           "table{width:100%;border-collapse:collapse}td,th{padding:.4em;border-bottom:1px solid #ddd;text-align:right}"
           "button{background:#fb6600;color:#fff;border:0;padding:.8em 2em;font-size:1.1em;border-radius:6px}"
           ".total{font-weight:bold}</style></head><body><main>" +
           body + "</main></body></html>\n";
}

Page message(int status, const std::string& title, const std::string& text) {
    return {status, pageShell(title, "<h1>" + text::htmlEscape(title) + "</h1><p>" + text::htmlEscape(text) + "</p>")};
}

// The last page of a payment: its message and the way back into the app.
Page finalPage(const std::string& title, const std::string& text, const std::string& appLink) {
    std::string body = "<h1>" + text::htmlEscape(title) + "</h1><p>" + text::htmlEscape(text) + "</p>" +
                       "<p><a class=\"back\" href=\"" + text::htmlEscape(appLink) + "\">بازگشت به فروشگاه</a></p>";
    return {200, pageShell(title, body)};
}

std::string toman(std::int64_t v) { return text::formatToman(v) + " تومان"; }

// The order of the fields matters: loadInvoice() fills them by position from its SELECT.
struct Invoice {
    std::int64_t id = 0, customer = 0, subtotal = 0, tax = 0, postage = 0, discount = 0, total = 0;
    std::string state, fname, lname, address;
};

std::optional<Invoice> loadInvoice(db::Connection& conn, const std::string& publicId) {
    auto q = conn.prepare(
        "SELECT id, customer_id, subtotal, tax, postage, discount, total, state, fname, lname, address "
        "FROM invoices WHERE public_id = ?");
    q.bind(1, publicId);
    if (!q.step()) return std::nullopt;
    // Columns, fields and indexes go in step, from id at 0 to address at 10. A new column has to
    // be added at the same place in all three.
    return Invoice{q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4), q.integer(5),
                   q.integer(6), q.text(7), q.text(8), q.text(9), q.text(10)};
}

}  // namespace

Page showInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& gateway) {
    const char* gw = gatewayName(gateway);
    // An unknown gateway skips the lookup and leaves `inv` empty, so past the next check `gw` is
    // known not to be null.
    auto inv = gw ? loadInvoice(conn, invoiceId) : std::nullopt;
    if (!inv) return message(404, "فاکتور یافت نشد", "فاکتوری با این شماره وجود ندارد.");
    if (inv->state == "paid") return message(200, "فاکتور پرداخت شده است", "این فاکتور پیش از این پرداخت شده است.");
    std::string rows;
    // Lines come from the invoice, not from the cart, so the page shows the names, prices and
    // counts stored with it. Ordering by rowid keeps the rows in a steady order.
    auto lines = conn.prepare("SELECT name, price, count FROM invoice_lines WHERE invoice_id = ? ORDER BY rowid");
    lines.bind(1, inv->id);
    while (lines.step())
        rows += "<tr><td>" + text::htmlEscape(lines.text(0)) + "</td><td>" + std::to_string(lines.integer(2)) +
                "</td><td>" + toman(lines.integer(1) * lines.integer(2)) + "</td></tr>";
    std::string body = "<h1>" + std::string(gw) + "</h1><p>فاکتور شماره " + text::htmlEscape(invoiceId) + "</p>";
    body += "<p>" + text::htmlEscape(inv->fname + " " + inv->lname) + "<br>" + text::htmlEscape(inv->address) + "</p>";
    body += "<table><tr><th>کالا</th><th>تعداد</th><th>مبلغ</th></tr>" + rows + "</table><table>";
    body += "<tr><td>جمع کالاها</td><td>" + toman(inv->subtotal) + "</td></tr>";
    body += "<tr><td>مالیات</td><td>" + toman(inv->tax) + "</td></tr>";
    body += "<tr><td>هزینه ارسال</td><td>" + (inv->postage == 0 ? std::string("ارسال رایگان") : toman(inv->postage)) + "</td></tr>";
    body += "<tr><td>تخفیف</td><td>" + toman(inv->discount) + "</td></tr>";
    body += "<tr class=\"total\"><td>مبلغ قابل پرداخت</td><td>" + toman(inv->total) + "</td></tr></table>";
    // The total goes out as plain digits, not through toman(), because confirmInvoice() reads it
    // with parseCount(), which would refuse "150,000".
    body += "<form method=\"post\"><input type=\"hidden\" name=\"total\" value=\"" + std::to_string(inv->total) +
            "\"><p><button type=\"submit\">تأیید و پرداخت</button></p></form>";
    return {200, pageShell("پرداخت فاکتور", body)};
}

Page confirmInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& gateway,
                    const std::string& formBody, std::int64_t now, const AppLinks& links) {
    if (!gatewayName(gateway)) return message(404, "فاکتور یافت نشد", "فاکتوری با این شماره وجود ندارد.");
    auto form = http::Form::parse(formBody);
    // A form that cannot be parsed, or a total that is no count, leaves `total` empty. It is
    // judged only after the invoice is found and seen to be unpaid.
    auto total = form ? text::parseCount(form->get("total")) : std::nullopt;
    // Opened before the invoice is read, so the checks and the updates belong to one transaction.
    // The early returns below leave without reaching commit().
    db::Transaction tx(conn);
    auto inv = loadInvoice(conn, invoiceId);
    if (!inv) return message(404, "فاکتور یافت نشد", "فاکتوری با این شماره وجود ندارد.");
    // Returning here keeps a form sent twice from taking pieces out of the cart, or raising
    // `sold`, a second time. The customer still gets the link back to the app.
    if (inv->state == "paid")
        return finalPage("فاکتور پرداخت شده است", "این فاکتور پیش از این پرداخت شده است.", links.back);
    // If the page showed 150000 and the invoice now stands at 170000, nothing is paid and the
    // customer is asked to open the page again.
    if (!total || *total != inv->total)
        return message(409, "مبلغ فاکتور تغییر کرده است", "لطفا صفحه را دوباره باز کنید و مبلغ جدید را تأیید نمایید.");
    // Gateway "4" gets "A" and 32 hex characters. For gateway "1" it stays empty, and that
    // emptiness later selects the plain link back.
    std::string authority = gateway == "4" ? "A" + secrets::randomHex(16) : std::string();
    conn.prepare("UPDATE invoices SET state = 'paid', paid_at = ?, gateway = ?, authority = ? WHERE id = ?")
        .bind(1, now).bind(2, gateway).bind(3, authority).bind(4, inv->id).run();
    // The paid pieces leave the cart; pieces added since stay.
    auto lines = conn.prepare("SELECT product_id, count FROM invoice_lines WHERE invoice_id = ?");
    lines.bind(1, inv->id);
    while (lines.step()) {
        std::int64_t product = lines.integer(0), count = lines.integer(1);
        // The delete must come before the subtraction. With 3 paid and 5 in the cart, the delete
        // passes over the line and the update leaves 2; the other way round, those 2 would be
        // deleted as well. With 3 in the cart, the line goes and the update finds nothing.
        conn.prepare("DELETE FROM cart_lines WHERE customer_id = ? AND product_id = ? AND count <= ?")
            .bind(1, inv->customer).bind(2, product).bind(3, count).run();
        conn.prepare("UPDATE cart_lines SET count = count - ? WHERE customer_id = ? AND product_id = ?")
            .bind(1, count).bind(2, inv->customer).bind(3, product).run();
        // Counts pieces, not orders, and does so even when the product is no longer in the cart.
        conn.prepare("UPDATE products SET sold = sold + ? WHERE id = ?").bind(1, count).bind(2, product).run();
    }
    tx.commit();
    spdlog::info("invoice of customer {} paid through gateway {}", inv->customer, gateway);
    std::string appLink = authority.empty() ? links.back : links.payment + "?Authority=" + authority + "&Status=OK";
    return finalPage("پرداخت با موفقیت انجام شد", "سفارش شما ثبت شد و به زودی ارسال می‌شود. از خرید شما سپاسگزاریم.", appLink);
}

}  // namespace shop::web
