// The cart panel: opening and closing it, the cart list with its running subtotal, the
// row buttons and the badge on the cart tab.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <set>

#include "cart/click.h"
#include "cart/price_text.h"
#include "cart/tab_icons.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "core/nodes.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/scene.h"
#include "platform/store/pref_store.h"

namespace shop {

using platform::Node;
using platform::Task;

namespace {

constexpr platform::Vec2 kBigPicture{376, 188};
constexpr platform::Vec2 kPicture{360, 360};

void setText(Node* n, const std::string& text) {
    if (!n) return;
    if (auto* t = n->get<platform::Text>()) t->set(text);
}

platform::Vec2 pictureArea(const platform::Data01& record) { return record.is_big == "1" ? kBigPicture : kPicture; }

platform::Text* textOf(Node* n) { return n ? n->get<platform::Text>() : nullptr; }

// An amount as its 32-bit store key can hold it.
std::int32_t storable(std::int64_t toman) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(toman, INT32_MIN, INT32_MAX));
}

// A button handler set by a list load: one per button, however many loads set it.
void bindOnce(Node* n, std::function<void()> fn) {
    if (auto* b = n ? n->get<platform::Button>() : nullptr) b->onClick = {std::move(fn)};
}

}  // namespace

// --- opening and closing ---

void click::bagclick() {
    resetToListView();
    hide(products);
    removeRows();
    stopTask("getbag");
    if (tabIsGrey(bagimage)) {
        closeDrawer();
        const bool loggedIn = prefs().getString("login") == "true";
        if (loggedIn) startTask("getbag", getbag());
        paintTab(bagimage, kTabOrange);
        show(upmenubag);
        playCart("upmenugo");
        Node* body = element(upmenubag, 1);
        setShown(element(body, 0), loggedIn);
        setShown(element(body, 1), !loggedIn);
    } else {
        falseBag();
    }
}

void click::playCart(const char* state) {
    if (auto* anim = baganim ? baganim->get<platform::Animator>() : nullptr) anim->Play(state);
}

void click::falseBag() { startTask("falseBag", falseBagTask()); }

Task click::falseBagTask() {
    playCart("upmenuback");
    paintTab(bagimage, kTabGrey);
    co_await platform::seconds(0.2);
    hide(upmenubag);
}

void click::bagclose() {
    removeRows();
    stopTask("getbag");
    paintTab(bagimage, kTabGrey);
    prefs().setString("resumbuy", "false");
    playCart("upmenuback");
}

void click::startbag() {
    removeRows();
    setText(element(cart.sumobj, 0), toman(0));
    stopTask("getbag");
    startTask("getbag", getbag());
}

void click::redplusdel() { removeRows(); }

void click::removeRows() {
    for (auto& r : rows_) r->removed = true;
    rows_.clear();
    if (cart.bagcontianer) cart.bagcontianer->destroyChildren();
    if (cart.finalconfirmcontianer) cart.finalconfirmcontianer->destroyChildren();
    fitTotalsBlock();
}

// The panel as it opens: the list view, with the checkout cleared.
void click::resetToListView() {
    show({cart.sumobj, cart.scrollviewproduct});
    hide({cart.finallsumobj, changeadressobj, cart.post, cart.payobjparant});
    clearMarksAndErrors();
    resetCoupon();
    invoice_.reset();
    drawInvoice();
    hideCountEntry();
    hideCartMessage();
}

void click::showFilled(bool on) { setShown(element(element(element(upmenubag, 1), 0), 4), on); }

// --- the list ---

namespace {

// The list is read a page at a time: the shop sends at most this many lines per reply.
constexpr int kPageSize = 100;
// A shop that never ends its pages (or ignores the offset) is not followed further.
constexpr int kMaxPages = 100;

// The cart's lines, every page of them, or why there are none.
struct CartPages {
    enum class End { Lines, Empty, Unreadable, Offline } end = End::Lines;
    std::vector<platform::Data01> lines;
};

// A readable reply of the shop carries its status; anything else (an empty body, an
// error page of a web server, a reply cut short) is no answer.
template <typename Envelope>
bool readable(const std::optional<Envelope>& reply) {
    return reply && !reply->status.empty();
}

}  // namespace

Task click::getbag() {
    auto& p = prefs();
    // Every page first, then the rows: a reply that breaks half way changes nothing shown.
    std::vector<platform::Data01> lines;
    std::set<std::string> seen;
    for (int page = 0; page < kMaxPages; ++page) {
        const std::string offset = page == 0 ? std::string() : std::to_string(page * kPageSize);
        shop::FormFields fields{{"user_id", p.getString("userid")}, {"limit", std::to_string(kPageSize)}, {"offset", offset}};
        auto reply = co_await ServerRequest(*this, "/get_cart", fields);
        if (!reply.reachable) co_return;
        auto list = platform::PhotoData::CreateFromJSON(reply.body, reply.recordLimit);
        if (!readable(list)) {
            unreadableReply("/get_cart");
            co_return;
        }
        // Past the first page a refusal is the end of the cart, not an empty one.
        if (list->status != "200" && page > 0) break;
        if (list->status != "200") {
            setSubtotal(0);
            show(cart.notexistbag);
            showFilled(false);
            co_return;
        }
        bool fresh = false;
        for (auto& record : list->data)
            if (seen.insert(record.basket_id + "\n" + record.id).second) {
                fresh = true;
                lines.push_back(std::move(record));
            }
        if (!fresh || list->data.size() < static_cast<std::size_t>(kPageSize)) break;
    }

    setSubtotal(0);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        hide(cart.notexistbag);
        addRow(lines[k], k);
        if (rows_.size() != k + 1) break;
    }
    // The list was emptied the last time the cart was found empty; rows bring it back.
    if (!rows_.empty()) showFilled(true);
    fitTotalsBlock();
    showSubtotal();
    bindCheckoutButtons();
    if (!freeFrom_) startTask("get_tax_and_price", get_tax_and_price());

    if (rows_.size() != lines.size()) co_return;
    // Every row's picture is on its way at once. Each lands on the row it was asked for
    // (the rows are held, so deletions meanwhile shift nothing), or not at all when that
    // row was deleted or its picture failed: then the row keeps its placeholder.
    const std::vector<RowPtr> rows = rows_;
    PictureBatch pictures(*this, "getbag.picture");
    for (const auto& r : rows) pictures.add(r->record.img, shownSize(pictureArea(r->record)));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        platform::PicturePtr picture = co_await pictures.take(k);
        const RowPtr& r = rows[k];
        if (r->removed || !picture) continue;
        Node* pic = element(r->row, 1);
        if (auto* img = pic ? pic->get<platform::Image>() : nullptr) {
            img->setPicture(picture);
            pic->rect.sizeDelta = pictureArea(r->record);
            pic->markDirty();
        }
    }
}

void click::addRow(const platform::Data01& record, std::size_t position) {
    auto& p = prefs();
    Node* row = cart.bagcontianer ? scene().instantiate(cart.bagitemprefab, *cart.bagcontianer) : nullptr;
    Node* item = cart.finalconfirmcontianer ? scene().instantiate(cart.finalconfirmitemprefab, *cart.finalconfirmcontianer)
                                            : nullptr;
    if (!row || !item) return;
    auto r = std::make_shared<CartRow>();
    r->record = record;
    r->position = position;
    r->row = row;
    r->item = item;
    rows_.push_back(r);
    setText(element(row, 2), record.name);
    setText(element(row, 3), "قیمت: " + record.price + " تومان");
    setText(element(item, 0), record.name);
    // A count the shop cannot mean (negative, not a number) counts as none.
    r->count = r->shopCount = std::max(0, countOf(record.count));
    setText(element(row, 4), std::to_string(r->count));
    setText(element(item, 2), std::to_string(r->count));
    p.setInt("countbag", r->count);
    if (r->count > 1) {
        show(element(row, 7));
        hide(element(row, 6));
    }
    card::onTap(element(row, 6), [this, r] { remove(r); });
    card::onTap(element(row, 7), [this, r] { minus(r); });
    card::onTap(element(row, 5), [this, r] { plus(r); });
    card::onTap(element(row, 4), [this, r] { openCountEntry(r); });
    // A price text that cannot be read takes the previous row's unit price, as before.
    if (auto price = readPrice(record.price)) p.setInt("pricebag", *price);
    r->price = p.getInt("pricebag");
    const std::int64_t lineTotal = std::int64_t(r->count) * r->price;
    setText(element(item, 1), toman(lineTotal));
    setSubtotal(subtotal_ + lineTotal);
    withTax_ = subtotal_ + p.getInt("fs_totall_tax");
    p.setInt("sumWithTax", storable(*withTax_));
}

void click::showSubtotal() {
    setText(element(cart.sumobj, 0), toman(subtotal_));
    showFreeShippingHint();
}

void click::showFreeShippingHint() {
    const std::string hint = freeShippingHint(subtotal_, freeFrom_);
    setText(cart.freeshippinghint, hint);
    setShown(cart.freeshippinghint, !hint.empty());
}

void click::setSubtotal(std::int64_t toman) {
    subtotal_ = toman;
    prefs().setInt("sumbag", storable(toman));
}

void click::bindCheckoutButtons() {
    bindOnce(element(cart.sumobj, 1), [this] { continueCheckout(); });
    bindOnce(element(changeadressobj, 2), [this] { addressButton(); });
    bindOnce(element(cart.finallsumobj, 5), [this] { backToList(); });
    bindOnce(cart.takhfifbutton, [this] { couponButton(); });
}

// The totals block grows with the checkout's item list above its lines.
void click::fitTotalsBlock() {
    Node* items = cart.finalconfirmcontianer;
    if (!cart.finallsumobj || !items) return;
    float rows = 0;
    for (auto& c : items->children()) rows += c->rect.sizeDelta.y;
    cart.finallsumobj->rect.sizeDelta.y = 1010 + rows;
    cart.finallsumobj->markDirty();
}

void click::unreadableReply(const char* path) {
    spdlog::warn("cart: the shop's reply to {} could not be read", path);
    show(cart.notconnection);
}

void click::showCartMessage(const char* text) {
    Node* card = element(cart.cartmessage, 0);
    setText(element(card, 1), text);
    show(cart.cartmessage);
}

void click::hideCartMessage() { hide(cart.cartmessage); }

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
