// The cart panel: opening and closing it, the cart list with its running subtotal and
// the free-shipping hint, the panel's message. The row buttons and the badge are in
// cart_rows.cpp.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <set>

#include "cart/click.h"
#include "cart/panel_helpers.h"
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
using namespace panel;

namespace {

constexpr platform::Vec2 kBigPicture{376, 188};
constexpr platform::Vec2 kPicture{360, 360};

platform::Vec2 pictureArea(const platform::Data01& record) { return record.is_big == "1" ? kBigPicture : kPicture; }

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

}  // namespace shop
