/*
 * Shows a logged-in customer's orders as a paged list, one order as an invoice, and a receipt
 * after a payment attempt. open() resets the list and requests the first page, and update()
 * requests later ones as the end nears. A tapped row or the receipt leads to openInvoice(), which
 * fills in the text first and the pictures after it. generation_ ties a list reply to the opening
 * that asked for it. shownId_, shownState_ and shownTotal_ describe the open invoice for pay(),
 * while receiptId_ and receiptTotal_ serve the receipt's buttons.
 */
#include "account/myorders.h"

#include <spdlog/spdlog.h>

#include "account/solar_date.h"
#include "core/api/cart.h"
#include "core/api/shell.h"
#include "core/nodes.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "core/server_request.h"
#include "platform/render/layout.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using platform::Node;
using platform::Task;

namespace {

constexpr const char* kLoginForOrders = "برای دیدن سفارش‌های خود، ابتدا باید وارد حساب کاربری شوید.";
constexpr platform::Vec2 kLinePicture{220, 220};
// The next page is asked for while the list is this close to its end.
constexpr float kPagingMargin = 900;

// Persian digits with the Arabic thousands separator: "۱٬۲۴۵٬۰۰۰ تومان".
std::string amount(std::int64_t toman) {
    // Going byte by byte is sound in UTF-8: no byte of a multi-byte digit equals ',', so the
    // digits pass through whole. The text is built anew because the replacement separator is
    // longer than one byte.
    std::string out;
    for (char c : persianDigits(tomanText(toman))) {
        if (c == ',') out += "٬";
        else out += c;
    }
    return out;
}

std::string numberLine(const std::string& number) { return "فاکتور شماره‌ی " + persianDigits(number); }

// The state's pill colour: green paid, orange waiting, grey cancelled.
platform::Color stateColour(const std::string& state) {
    if (state == "paid") return {46, 160, 90, 255};
    if (state == "cancelled") return {150, 150, 150, 255};
    // Any state other than the two above, an unknown one included, gets the waiting colour.
    return {251, 102, 0, 255};
}

void paintState(Node* pill, const std::string& state) {
    if (!pill) return;
    if (auto* img = pill->get<platform::Image>()) img->setColor(stateColour(state));
    setText(element(pill, 0), orderStateText(state));
}

// The viewport a node is laid out in, found by resolving the rects from the scene's root
// down; the pages of the account hold no layout group on that way.
platform::Rect resolvedRect(const Node& n) {
    // The chain runs from the node up to, but not including, the root, for which the canvas stands
    // in. It is then walked backwards, because a rect can only be resolved inside its parent's
    // resolved rect.
    std::vector<const Node*> chain;
    for (const Node* p = &n; p && p->parent(); p = p->parent()) chain.push_back(p);
    platform::Rect r = platform::render::kCanvas;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->rect.resolve(r);
    return r;
}

}  // namespace

void myorders::bind(platform::Binder& b) {
    b.field("page", page);
    b.field("list", list);
    b.field("rows", rows);
    b.field("empty", empty);
    b.field("unavailable", unavailable);
    b.field("invoice", invoice);
    b.field("invoiceBody", invoiceBody);
    b.field("lines", lines);
    b.field("figures", figures);
    b.field("heading", heading);
    b.field("delivery", delivery);
    b.field("missing", missing);
    b.field("payButton", payButton);
    b.field("loading", loading);
    b.field("loginQuestion", loginQuestion);
    b.field("receipt", receipt);
    b.field("script", script);
    b.action("open", [this] { open(); });
    b.action("close", [this] { close(); });
    b.action("closeInvoice", [this] { closeInvoice(); });
    b.action("pay", [this] { pay(); });
    b.action("receiptInvoice", [this] { receiptInvoice(); });
    b.action("payAgain", [this] { payAgain(); });
    b.action("closeReceipt", [this] { closeReceipt(); });
}

std::string myorders::field(const char* key) const { return prefs().getString(key); }

void myorders::open() {
    // The preference holds text, so only the exact word "true" counts as logged in. The return
    // comes before any state is touched.
    if (field("login") != "true") {
        card::showLoginQuestion(loginQuestion, kLoginForOrders);
        return;
    }
    // fetching_ is reset by hand because a task stopped in mid-request cannot be counted on to
    // reach its own reset. more_ stays false until the first page has answered, which keeps
    // update() from asking for a second page too early.
    stopTask("getfactors");
    stopTask("getfactor");
    ++generation_;
    loaded_ = 0;
    more_ = false;
    fetching_ = false;
    hide({invoice, empty, unavailable, loading});
    if (rows) rows->destroyChildren();
    // Without this, a list left scrolled or still coasting would reopen part of the way down.
    if (auto* sv = list ? list->get<platform::ScrollView>() : nullptr) {
        sv->offset = {};
        sv->velocity = {};
        list->markScrolled();
    }
    show(page);
    startTask("getfactors", getfactors(0, generation_));
}

void myorders::close() {
    stopTask("getfactors");
    stopTask("getfactor");
    fetching_ = false;
    // With more_ off, update() asks for no further pages until the list is opened again.
    more_ = false;
    hide({invoice, page, loading});
}

void myorders::update() {
    // This runs every frame, so the plain flags come first and the resolving of rects last.
    // nearListEnd() dereferences list, so shown(list) has to be tested before it.
    if (!more_ || fetching_ || !shown(list) || shown(invoice) || !nearListEnd()) return;
    startTask("getfactors", getfactors(loaded_, generation_));
}

bool myorders::nearListEnd() const {
    auto* sv = list->get<platform::ScrollView>();
    if (!sv) return false;
    const platform::Rect viewport = resolvedRect(*list);
    const auto range = platform::render::scrollRangeOf(*list, viewport);
    // With a range ending at 5000, paging starts from an offset of 4100. If the range ends at 0,
    // the threshold is -900, so an unscrolled list qualifies at once and pages keep coming while
    // more_ holds.
    return sv->offset.y >= range.max.y - kPagingMargin;
}

void myorders::offline() {
    hide(loading);
    if (auto* notice = script ? script->get<NoConnectionApi>() : nullptr) notice->OnRefreshCallback();
}

// Appends one page of orders. The offset counts orders already received, not pages. Only the first
// page shows the loading indicator, so later ones arrive without covering the list being read.
Task myorders::getfactors(std::size_t offset, std::uint64_t generation) {
    fetching_ = true;
    if (offset == 0) show(loading);
    shop::FormFields fields{{"user_id", field("userid")}, {"password", field("password")},
                            {"limit", std::to_string(kPage)}, {"offset", std::to_string(offset)}};
    auto reply = co_await ServerRequest(*this, "/get_factors", fields);
    fetching_ = false;
    // A reply to an earlier opening must neither add rows to the new list nor change its loaded_
    // and more_.
    if (generation != generation_) co_return;
    hide(loading);
    if (!reply.reachable) {
        more_ = false;
        offline();
        co_return;
    }
    auto page = readOrderList(reply.body, kPage);
    // A shop without the list answers another status, or nothing a list can be read from;
    // past the first page the list simply ends there.
    if (!page || page->status != "200") {
        more_ = false;
        if (offset == 0) show(unavailable);
        co_return;
    }
    if (offset == 0 && page->data.empty()) show(empty);
    for (const auto& o : page->data) addRow(o);
    // This counts the orders received rather than the rows built, so the next offset stays right
    // even if a row could not be instantiated.
    loaded_ += page->data.size();
    // A full page suggests that more follow. Were kPage 20 and the customer had 40 orders, the
    // third request would return none, end the paging, and leave the empty notice hidden because
    // its offset is 40.
    more_ = page->data.size() == kPage;
}

void myorders::addRow(const OrderSummary& o) {
    Node* row = rows ? scene().instantiate("orderrow", *rows) : nullptr;
    if (!row) return;
    setText(row->find("number"), numberLine(o.number));
    setText(row->find("date"), o.date > 0 ? solarText(solarFromUnix(o.date)) : "");
    setText(row->find("total"), amount(o.total));
    setText(row->find("pieces"), persianDigits(std::to_string(o.pieces)) + " کالا");
    paintState(row->find("state"), o.state);
    // The tap handler outlives the reply that `o` belongs to, so it keeps its own copy of the id.
    const std::string id = o.fsId;
    card::onTap(row, [this, id] { openInvoice(id); });
}

void myorders::openInvoice(const std::string& fsId) {
    if (fsId.empty()) return;
    stopTask("getfactor");
    shownId_ = fsId;
    // Clearing the state makes pay() refuse until the new invoice has arrived; otherwise the
    // previous invoice's "open" would be paired with the new id.
    shownState_.clear();
    shownTotal_ = 0;
    if (lines) lines->destroyChildren();
    hide({payButton, missing, invoiceBody});
    show(invoice);
    startTask("getfactor", getfactor(fsId));
}

void myorders::closeInvoice() {
    stopTask("getfactor");
    hide({invoice, loading});
}

// The id is taken by value because the coroutine still needs it after its first suspension, when
// the caller's string may be gone.
Task myorders::getfactor(std::string fsId) {
    show(loading);
    shop::FormFields fields{{"user_id", field("userid")}, {"password", field("password")}, {"fs_id", fsId}};
    auto reply = co_await ServerRequest(*this, "/get_factor", fields);
    hide(loading);
    if (!reply.reachable) {
        offline();
        co_return;
    }
    auto detail = readOrderDetail(reply.body);
    // The reply must name the invoice that was asked for; another order's details count as
    // missing.
    if (!detail || detail->status != "200" || detail->data.summary.fsId != fsId) {
        show(missing);
        co_return;
    }
    showInvoice(detail->data);

    const auto& ls = detail->data.lines;
    // Pictures are matched to rows by position. If a row could not be created the counts differ,
    // and the invoice goes without pictures rather than showing them beside the wrong products.
    if (!lines || lines->childCount() != ls.size()) co_return;
    PictureBatch pictures(*this, "getfactor.picture");
    for (const auto& l : ls) pictures.add(l.img, shownSize(kLinePicture));
    for (std::size_t k = 0; k < ls.size(); ++k) {
        platform::PicturePtr picture = co_await pictures.take(k);
        Node* row = lines->child(k);
        // A picture that did not come leaves its own row as it is and does not hold back the
        // others.
        if (!picture || !row) continue;
        card::putPicture(row->find("picture"), picture);
    }
}

void myorders::showInvoice(const OrderDetail& d) {
    shownState_ = d.summary.state;
    shownTotal_ = d.summary.total;
    setText(element(heading, 0), numberLine(d.summary.number));
    setText(element(heading, 1), d.summary.date > 0 ? solarText(solarFromUnix(d.summary.date)) : "");
    paintState(element(heading, 2), d.summary.state);
    for (const auto& l : d.lines) {
        Node* row = lines ? scene().instantiate("invoiceline", *lines) : nullptr;
        if (!row) break;
        setText(row->find("name"), l.name);
        setText(row->find("count"), persianDigits(std::to_string(l.count)) + " × " + amount(l.price));
        // The price is for one piece: 3 pieces at 50000 give a sum of 150000.
        setText(row->find("sum"), amount(l.price * l.count));
    }
    // The order here must match the order of the elements under `figures`, where element 1 of each
    // holds the amount.
    const std::int64_t values[] = {d.subtotal, d.tax, d.postage, d.discount, d.summary.total};
    for (std::size_t k = 0; k < std::size(values); ++k) setText(element(element(figures, k), 1), amount(values[k]));
    // Index 2 is the postage in the list above; its zero amount is overwritten with the words for
    // free delivery, except on an invoice whose total is 0.
    if (d.postage == 0 && d.summary.total > 0) setText(element(element(figures, 2), 1), "ارسال رایگان");
    std::string who = d.fname + (d.lname.empty() ? "" : " " + d.lname);
    std::string text = "گیرنده: " + who + "\nتلفن همراه: " + persianDigits(d.phone);
    if (!d.tell.empty()) text += "\nتلفن ثابت: " + persianDigits(d.tell);
    // Empty parts are skipped along with their separator, so a missing city leaves the province
    // and the address joined by a single one.
    std::string place;
    for (const std::string* part : {&d.province, &d.city, &d.address})
        if (!part->empty()) place += (place.empty() ? "" : "، ") + *part;
    text += "\nنشانی: " + place + "\nکد پستی: " + persianDigits(d.postal);
    setText(delivery, text);
    setShown(payButton, d.summary.state == "open" && d.summary.total > 0);
    show(invoiceBody);
}

void myorders::pay() {
    if (shownState_ != "open" || shownId_.empty()) return;
    // payAgain() uses the same task name, so a repeated tap on either button replaces the pending
    // request instead of adding a second one.
    stopTask("payinvoice");
    startTask("payinvoice", payinvoice(shownId_, shownTotal_));
}

// The bank page needs a key of its own, which the shop gives the customer that proves
// the password; the page opens with it.
Task myorders::payinvoice(std::string fsId, std::int64_t total) {
    shop::FormFields fields{
        {"user_id", field("userid")}, {"password", field("password")}, {"fs_id", fsId}, {"page_key", "1"}};
    auto reply = co_await ServerRequest(*this, "/get_factor", fields);
    if (!reply.reachable) co_return;
    auto detail = readOrderDetail(reply.body);
    if (!detail || detail->status != "200" || detail->data.summary.fsId != fsId) co_return;
    // The state is read afresh from the shop, since the invoice may have been paid or cancelled
    // after it was shown.
    if (detail->data.summary.state != "open") co_return;
    // A total of 0 means the caller did not know it, as when payAgain() follows a receipt whose
    // invoice could not be read; the total from this reply is then used.
    if (auto* cart = script ? script->get<CartApi>() : nullptr)
        cart->payInvoice(fsId, detail->data.pageKey, total > 0 ? total : detail->data.summary.total);
}

// --- the payment's outcome ---

void myorders::showReceipt(const std::string& title, const std::string& text, bool paid) {
    // Element 0 of the receipt is its card, with the title and the text as the card's elements 0
    // and 1. The retry button appears only when the payment was not made.
    setText(element(element(receipt, 0), 0), title);
    setText(element(element(receipt, 0), 1), text);
    if (Node* card = element(receipt, 0)) {
        setShown(card->find("buttons/open"), true);
        setShown(card->find("buttons/retry"), !paid);
        setShown(card->find("paid"), paid);
        setShown(card->find("failed"), !paid);
    }
    show(receipt);
}

void myorders::paymentAccepted(const std::string& fsId, const std::string& number, std::int64_t total) {
    receiptId_ = fsId;
    receiptTotal_ = total;
    std::string text = number.empty() ? "فاکتور شما پرداخت شد." : numberLine(number) + " پرداخت شد.";
    if (total > 0) text += "\nمبلغ پرداخت‌شده: " + amount(total);
    showReceipt("پرداخت موفق", text, true);
    // An open list or invoice shows the state from before the payment.
    if (shown(page)) {
        // This has to be read before open(), which hides the invoice.
        const bool invoiceWasOpen = shown(invoice) && shownId_ == fsId;
        open();
        if (invoiceWasOpen) openInvoice(fsId);
    }
}

void myorders::paymentNotMade(const std::string& fsId, bool cancelled) {
    if (fsId.empty()) return;
    stopTask("unpaidOutcome");
    startTask("unpaidOutcome", unpaidOutcome(fsId, cancelled));
}

Task myorders::unpaidOutcome(std::string fsId, bool cancelled) {
    // The invoice as the shop has it: a link that says "not paid" about an invoice the
    // shop holds as paid came from somewhere else, and shows nothing.
    shop::FormFields fields{{"user_id", field("userid")}, {"password", field("password")}, {"fs_id", fsId}};
    auto reply = co_await ServerRequest(*this, "/get_factor", fields);
    if (!reply.reachable) co_return;
    auto detail = readOrderDetail(reply.body);
    const bool known = detail && detail->status == "200" && detail->data.summary.fsId == fsId;
    // A receipt is held back only when the shop's answer is readable and says the invoice is no
    // longer open. With an unreadable answer it still appears, in general words and without an
    // amount.
    if (known && detail->data.summary.state != "open") co_return;
    receiptId_ = fsId;
    receiptTotal_ = known ? detail->data.summary.total : 0;
    const std::string which = known ? numberLine(detail->data.summary.number) : std::string("فاکتور شما");
    std::string text = "پرداخت " + which + (cancelled ? " لغو شد." : " انجام نشد.");
    if (receiptTotal_ > 0) text += "\nمبلغ فاکتور: " + amount(receiptTotal_);
    showReceipt(cancelled ? "پرداخت لغو شد" : "پرداخت ناموفق", text, false);
}

void myorders::receiptInvoice() {
    hide(receipt);
    if (receiptId_.empty()) return;
    // The list is opened first because open() hides the invoice and stops its request, which would
    // undo openInvoice() if the order were reversed.
    open();
    openInvoice(receiptId_);
}

void myorders::payAgain() {
    hide(receipt);
    if (receiptId_.empty()) return;
    stopTask("payinvoice");
    startTask("payinvoice", payinvoice(receiptId_, receiptTotal_));
}

void myorders::closeReceipt() { hide(receipt); }

}  // namespace shop
