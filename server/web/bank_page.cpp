/*
 * Renders an invoice as a payment page and, on confirmation, marks it paid. Showing and confirming
 * both resolve the gateway, then load the invoice through the same key check. The shown form
 * carries the total and a digest of the invoice; confirming compares them with the invoice as
 * loaded again inside a transaction, and either pays or shows the current invoice with a fresh
 * form. HTML is built by plain concatenation, so each text from the database has to be escaped
 * before it reaches the helpers that insert it unchanged.
 */
#include "web/bank_page.h"

#include "http/form.h"
#include "util/secrets.h"
#include "util/text.h"
#include "web/invoice_snapshot.h"
#include "web/page_keys.h"

#include <spdlog/spdlog.h>

namespace shop::web {

namespace {

// Doubles as the list of accepted gateways: null for any other value, which both public functions
// answer with the not-found page.
const char* gatewayName(const std::string& gateway) {
    if (gateway == "1") return "درگاه بانک ملت";
    if (gateway == "4") return "درگاه زرین‌پال";
    return nullptr;
}

// The title is escaped here, but the body goes in as finished HTML, so the caller must have
// escaped every value in it.
std::string pageShell(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           text::htmlEscape(title) +
           "</title><style>body{font-family:sans-serif;margin:2em;background:#f6f6f6;color:#222}"
           "main{max-width:32em;margin:auto;background:#fff;padding:1.5em;border-radius:8px}"
           "table{width:100%;border-collapse:collapse}td,th{padding:.4em;border-bottom:1px solid #ddd;text-align:right}"
           "button{background:#fb6600;color:#fff;border:0;padding:.8em 2em;font-size:1.1em;border-radius:6px}"
           ".total{font-weight:bold}.notice{background:#fff3cd;border:1px solid #e0b000;padding:.8em;border-radius:6px}</style></head><body><main>" +
           body + "</main></body></html>\n";
}

// Takes raw text for both arguments and escapes it here; passing escaped text would show the
// entities to the reader.
Page message(int status, const std::string& title, const std::string& text) {
    return {status, pageShell(title, "<h1>" + text::htmlEscape(title) + "</h1><p>" + text::htmlEscape(text) + "</p>")};
}

// The last page of a payment: its message and the way back into the app.
Page finalPage(const std::string& title, const std::string& text, const std::string& appLink) {
    // The link is escaped as well, since it may hold "&" between query parameters, which has to be
    // "&amp;" inside an attribute.
    std::string body = "<h1>" + text::htmlEscape(title) + "</h1><p>" + text::htmlEscape(text) + "</p>" +
                       "<p><a class=\"back\" href=\"" + text::htmlEscape(appLink) + "\">بازگشت به فروشگاه</a></p>";
    return {200, pageShell(title, body)};
}

// An unknown invoice and a wrong or stale key get the same answer: the page tells nothing
// about an invoice to an address without its key.
Page notFound() {
    return message(404, "فاکتور یافت نشد",
                   "این پیوند پرداخت معتبر نیست یا کهنه شده است؛ پرداخت را دوباره از برنامه آغاز کنید.");
}

std::optional<InvoiceSnapshot> invoiceForPage(db::Connection& conn, const std::string& invoiceId, const std::string& key) {
    auto inv = loadInvoice(conn, invoiceId);
    // The invoice is loaded first because the key is checked against its id; with a key that does
    // not match, the caller gets no invoice at all.
    if (!inv || !pageKeyMatches(conn, inv->id, key)) return std::nullopt;
    return inv;
}

std::string toman(std::int64_t v) { return text::formatToman(v) + " تومان"; }

// Inserts label and value unchanged, so callers escape whatever comes from the invoice, including
// a coupon code placed in a label.
std::string row(const std::string& label, const std::string& value) {
    return "<tr><td>" + label + "</td><td>" + value + "</td></tr>";
}

// Why a confirmation did not pay: shown above the invoice as it stands now.
constexpr const char* kChangedNotice =
    "فاکتور پس از باز شدن این صفحه تغییر کرده است و پرداختی انجام نشد. جزئیات کنونی فاکتور در زیر آمده است؛ "
    "آن را بررسی کنید و تنها اگر درست است، دوباره تأیید کنید.";
constexpr const char* kUnprovenNotice =
    "این تأیید نشان نمی‌دهد کدام فاکتور را دیده‌اید و پرداختی انجام نشد. فاکتور را در زیر بررسی کنید و "
    "تنها اگر درست است، تأیید کنید.";

// The invoice with everything its digest covers, and the confirm form that carries the digest.
Page invoicePage(int status, const InvoiceSnapshot& inv, const char* gatewayTitle, const char* notice) {
    std::string body = "<h1>" + std::string(gatewayTitle) + "</h1>";
    if (notice) body += "<p class=\"notice\" role=\"alert\">" + text::htmlEscape(notice) + "</p>";
    body += "<p>فاکتور شماره " + text::htmlEscape(inv.publicId) + "</p>";
    std::string place;
    // Joins only the parts that are filled in, so an empty province or city leaves no stray
    // separator. The result is still raw and is escaped where its row is added.
    for (const std::string* part : {&inv.province, &inv.city, &inv.address})
        if (!part->empty()) place += (place.empty() ? "" : "، ") + *part;
    body += "<table class=\"delivery\">" + row("گیرنده", text::htmlEscape(inv.fname + " " + inv.lname)) +
            row("تلفن همراه", text::htmlEscape(inv.phone));
    if (!inv.tell.empty()) body += row("تلفن ثابت", text::htmlEscape(inv.tell));
    body += row("نشانی", text::htmlEscape(place));
    if (!inv.postal.empty()) body += row("کد پستی", text::htmlEscape(inv.postal));
    body += "</table><table><tr><th>کالا</th><th>تعداد</th><th>مبلغ</th></tr>";
    // The amount column is the unit price times the count: a price of 150000 and a count of 2 show
    // 300,000.
    for (const auto& l : inv.lines)
        body += "<tr><td>" + text::htmlEscape(l.name) + "</td><td>" + std::to_string(l.count) + "</td><td>" +
                toman(l.price * l.count) + "</td></tr>";
    body += "</table><table>";
    body += row("جمع کالاها", toman(inv.subtotal));
    body += row("مالیات", toman(inv.tax));
    body += row("هزینه ارسال", inv.postage == 0 ? std::string("ارسال رایگان") : toman(inv.postage));
    body += row(inv.coupon.empty() ? std::string("تخفیف") : "تخفیف (کد " + text::htmlEscape(inv.coupon) + ")", toman(inv.discount));
    body += "<tr class=\"total\"><td>مبلغ قابل پرداخت</td><td>" + toman(inv.total) + "</td></tr></table>";
    // With no action attribute the form posts back to the address of this page, so the same
    // invoice, key and gateway come with the confirmation. The total is sent as bare digits
    // because parseAmount refuses the commas that formatToman puts in.
    body += "<form method=\"post\"><input type=\"hidden\" name=\"total\" value=\"" + std::to_string(inv.total) +
            "\"><input type=\"hidden\" name=\"digest\" value=\"" + invoiceDigest(inv) +
            "\"><p><button type=\"submit\">تأیید و پرداخت</button></p></form>";
    return {status, pageShell("پرداخت فاکتور", body)};
}

}  // namespace

Page showInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& key, const std::string& gateway) {
    const char* gw = gatewayName(gateway);
    // An unknown gateway skips the lookup and ends in the same not-found answer as a missing
    // invoice or a wrong key.
    auto inv = gw ? invoiceForPage(conn, invoiceId, key) : std::nullopt;
    if (!inv) return notFound();
    // Tested before the invoice is rendered, so a paid invoice offers no confirm button.
    if (inv->state == "paid") return message(200, "فاکتور پرداخت شده است", "این فاکتور پیش از این پرداخت شده است.");
    return invoicePage(200, *inv, gw, nullptr);
}

Page confirmInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& key, const std::string& gateway,
                    const std::string& formBody, std::int64_t now, const AppLinks& links) {
    const char* gw = gatewayName(gateway);
    if (!gw) return notFound();
    // A form that cannot be parsed is not refused yet: it leaves the total unset and the digest
    // empty, and is turned down only after the key and the paid state were checked.
    auto form = http::Form::parse(formBody);
    auto total = form ? text::parseAmount(form->get("total")) : std::nullopt;
    const std::string digest = form ? form->get("digest") : std::string();
    // Opened before the invoice is loaded, so that the comparison and the updates below belong to
    // one transaction. The returns before commit() come ahead of the first update.
    db::Transaction tx(conn);
    auto inv = invoiceForPage(conn, invoiceId, key);
    if (!inv) return notFound();
    // Has to precede the form checks and the updates: submitting the form a second time gets the
    // paid page, and neither the cart nor the sold counts change again.
    if (inv->state == "paid")
        return finalPage("فاکتور پرداخت شده است", "این فاکتور پیش از این پرداخت شده است.", links.back);
    // Only the invoice exactly as the page showed it is paid: a form without its total
    // and digest cannot tell what was shown.
    if (!total || digest.empty()) return invoicePage(409, *inv, gw, kUnprovenNotice);
    if (*total != inv->total || digest != invoiceDigest(*inv)) return invoicePage(409, *inv, gw, kChangedNotice);
    // "A" and 32 hex characters for gateway "4"; for gateway "1" it stays empty, which also
    // selects the link at the end.
    std::string authority = gateway == "4" ? "A" + secrets::randomHex(16) : std::string();
    conn.prepare("UPDATE invoices SET state = 'paid', paid_at = ?, gateway = ?, authority = ? WHERE id = ?")
        .bind(1, now).bind(2, gateway).bind(3, authority).bind(4, inv->id).run();
    // The paid pieces leave the cart; pieces added since stay.
    for (const auto& line : inv->lines) {
        // The delete must run before the subtraction. With 2 paid, a cart line of 2 is deleted,
        // while a line of 5 survives and drops to 3. In the other order a line of 3 would drop to
        // 1 and then be deleted, losing the piece added since.
        const std::int64_t product = line.product, count = line.count;
        conn.prepare("DELETE FROM cart_lines WHERE customer_id = ? AND product_id = ? AND count <= ?")
            .bind(1, inv->customer).bind(2, product).bind(3, count).run();
        conn.prepare("UPDATE cart_lines SET count = count - ? WHERE customer_id = ? AND product_id = ?")
            .bind(1, count).bind(2, inv->customer).bind(3, product).run();
        // Counts the pieces on the invoice, whatever the cart still held of them.
        conn.prepare("UPDATE products SET sold = sold + ? WHERE id = ?").bind(1, count).bind(2, product).run();
    }
    // Committed before the log line and the success page, so neither reports a payment that failed
    // to be stored.
    tx.commit();
    spdlog::info("invoice of customer {} paid through gateway {}", inv->customer, gateway);
    std::string appLink = authority.empty() ? links.back : links.payment + "?Authority=" + authority + "&Status=OK";
    return finalPage("پرداخت با موفقیت انجام شد", "سفارش شما ثبت شد و به زودی ارسال می‌شود. از خرید شما سپاسگزاریم.", appLink);
}

}  // namespace shop::web
