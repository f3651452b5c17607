// The cart's rows as the customer changes them: plus, minus, delete and the typed count,
// one count update per row on its way to the shop at a time; and the badge on the cart tab.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

#include "cart/click.h"
#include "cart/panel_helpers.h"
#include "cart/price_text.h"
#include "core/nodes.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/store/pref_store.h"

namespace shop {

using platform::Node;
using platform::Task;
using namespace panel;

// --- row buttons ---

std::int32_t click::badgeCount() const {
    auto* t = textOf(element(countbagint, 0));
    return t ? std::max(0, countOf(t->text)) : 0;
}

// The badge shows the cart's pieces; a sum past what its store key holds stays at the largest.
void click::setBadge(std::int64_t pieces) {
    const std::int32_t n = storable(std::max<std::int64_t>(0, pieces));
    prefs().setInt("countbagint", n);
    writeBadge(n);
}

// A round badge for one or two digits that grows into a pill for more, so a count of
// four digits stays on one line.
void click::writeBadge(std::int32_t n) {
    const std::string digits = std::to_string(n);
    setText(element(countbagint, 0), digits);
    if (!countbagint) return;
    const float width = 64.0f + 20.0f * static_cast<float>(std::max<std::size_t>(digits.size(), 2) - 2);
    if (countbagint->rect.sizeDelta.x != width) {
        countbagint->rect.sizeDelta.x = width;
        countbagint->markDirty();
    }
}

// A row's count as shown, with everything that follows from it: its buttons, its line in
// the checkout's list, the subtotal and the badge.
void click::setRowCount(const RowPtr& r, int count) {
    auto& p = prefs();
    const int delta = count - r->count;
    r->count = count;
    p.setString("product_id", r->record.id);
    p.setInt("countbag", count);
    p.setInt("pricebag", storable(r->price));
    setShown(element(r->row, 7), count > 1);
    setShown(element(r->row, 6), count <= 1);
    setText(element(r->row, 4), std::to_string(count));
    setText(element(r->item, 1), toman(std::int64_t(count) * r->price));
    setText(element(r->item, 2), std::to_string(count));
    setBadge(std::int64_t(badgeCount()) + delta);
    setSubtotal(subtotal_ + std::int64_t(delta) * r->price);
    showSubtotal();
}

namespace {
// The most pieces of one product the shop keeps on a line; it refuses more (and a shop
// with a lower limit refuses those too, which puts the row back).
constexpr int kLineLimit = 1000;

platform::InputField* countInput(Node* entry) {
    Node* n = element(element(entry, 0), 1);
    return n ? n->get<platform::InputField>() : nullptr;
}
}  // namespace

void click::openCountEntry(const RowPtr& r) {
    if (!cart.countentry || r->removed) return;
    countEntryRow_ = r;
    if (auto* input = countInput(cart.countentry)) input->setText(std::to_string(r->count));
    hide(element(element(cart.countentry, 0), 2));
    show(cart.countentry);
}

void click::confirmCountEntry() {
    auto* input = countInput(cart.countentry);
    const auto count = input ? readCount(input->text) : std::nullopt;
    if (!count || *count < 1 || *count > kLineLimit) {
        show(element(element(cart.countentry, 0), 2));
        return;
    }
    const RowPtr r = std::move(countEntryRow_);
    hideCountEntry();
    if (!r || r->removed || *count == r->count) return;
    setRowCount(r, *count);
    sendCount(r);
}

void click::hideCountEntry() {
    countEntryRow_.reset();
    hide(cart.countentry);
}

void click::plus(const RowPtr& r) {
    setRowCount(r, r->count + 1);
    sendCount(r);
}

void click::minus(const RowPtr& r) {
    if (r->count <= 1) return;
    setRowCount(r, r->count - 1);
    sendCount(r);
}

// One count update per row is on its way at a time; taps meanwhile only change the
// screen, and the reply sends the count shown by then. So the shop ends at the count
// the customer sees, whatever order the replies would have come back in.
void click::sendCount(const RowPtr& r) {
    if (r->sending) return;
    r->sending = true;
    startTask("reduseorplaustbag", reduseorplaustbag(r));
}

void click::remove(const RowPtr& r) {
    auto& p = prefs();
    p.setString("basketid", r->record.basket_id);
    setRowCount(r, r->count - 1);
    r->removed = r->deleted = true;
    std::erase(rows_, r);
    if (r->row && r->row->parent()) r->row->parent()->destroyChild(*r->row);
    if (r->item && r->item->parent()) r->item->parent()->destroyChild(*r->item);
    r->row = r->item = nullptr;
    fitTotalsBlock();
    startTask("deletbag", deletbag());
}

namespace {
constexpr const char* kCountRefused = "تعداد این کالا در سبد خرید بیش از این نمی‌شود.";
}  // namespace

Task click::reduseorplaustbag(RowPtr r) {
    // The row's sending mark goes however this task ends (a reply, a stop, the scene).
    struct Clear {
        CartRow& row;
        ~Clear() { row.sending = false; }
    } clear{*r};
    auto& p = prefs();
    for (;;) {
        const int sent = r->count;
        shop::FormFields fields{{"user_id", p.getString("userid")},
                                {"product_id", r->record.id},
                                {"count", std::to_string(sent)}};
        auto reply = co_await ServerRequest(*this, "/update_cart", fields);
        if (!reply.reachable) co_return;
        auto answer = platform::PhotoData1::CreateFromJSON(reply.body);
        if (!readable(answer)) {
            unreadableReply("/update_cart");
            co_return;
        }
        if (answer->status != "200") {
            // Refused (the shop's line limit, a product gone): the row shows the shop's count again.
            if (!r->removed) setRowCount(r, r->shopCount);
            showCartMessage(kCountRefused);
            break;
        }
        r->shopCount = sent;
        // Taps meanwhile: the count shown now goes next. A row that is no longer listed
        // (the panel closed) still gets there; a deleted one has nothing left to send.
        if (r->deleted || r->count == sent) break;
    }
    first_generate_factor();
}

Task click::deletbag() {
    auto& p = prefs();
    const std::int32_t badge = p.getInt("countbagint");
    writeBadge(badge);
    if (badge == 0) hide(countbagint);
    shop::FormFields fields{{"user_id", p.getString("userid")}, {"basket_id", p.getString("basketid")}};
    auto reply = co_await ServerRequest(*this, "/delete_cart", fields);
    if (!reply.reachable) co_return;
    if (!readable(platform::PhotoData1::CreateFromJSON(reply.body))) {
        unreadableReply("/delete_cart");
        co_return;
    }
    const bool any = cart.finalconfirmcontianer && cart.finalconfirmcontianer->childCount() > 0;
    showFilled(any);
    setShown(cart.notexistbag, !any);
}

// --- the badge ---

void click::countbagvoid() { startTask("getbagcount", getbagcount()); }

Task click::getbagcount() {
    auto& p = prefs();
    if (p.getString("login") != "true") co_return;
    // The badge counts every page of the cart; a reply that cannot be read leaves it as it was.
    std::int64_t pieces = 0;
    bool any = false;
    std::set<std::string> seen;
    for (int page = 0; page < kMaxPages; ++page) {
        const std::string offset = page == 0 ? std::string() : std::to_string(page * kPageSize);
        shop::FormFields fields{{"user_id", p.getString("userid")}, {"limit", std::to_string(kPageSize)}, {"offset ", offset}};
        auto reply = co_await ServerRequest(*this, "/get_cart", fields);
        if (!reply.reachable) co_return;
        auto list = platform::PhotoData::CreateFromJSON(reply.body, reply.recordLimit);
        if (!readable(list)) co_return;
        if (list->status != "200") break;
        any = true;
        bool fresh = false;
        for (const auto& record : list->data) {
            if (!seen.insert(record.basket_id + "\n" + record.id).second) continue;
            fresh = true;
            // Counts are added in 64 bits and a negative one counts as none: the sum never wraps.
            pieces += std::max(0, countOf(record.count));
        }
        if (!fresh || list->data.size() < static_cast<std::size_t>(kPageSize)) break;
    }
    const std::int32_t sum = storable(pieces);
    p.setInt("sumcount", sum);
    setShown(countbagint, any);
    writeBadge(sum);
}

}  // namespace shop
