// The cart panel: opening and closing it, the cart list with its running subtotal, the
// row buttons and the badge on the cart tab.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>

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

// getbag uses this both for the size it asks of the download and for the node's own size, so the
// two agree as long as both come from here.
platform::Vec2 pictureArea(const platform::Data01& record) { return record.is_big == "1" ? kBigPicture : kPicture; }

// An amount as its 32-bit store key can hold it.
std::int32_t storable(std::int64_t toman) {
    // Saturates instead of wrapping, so 3,000,000,000 is stored as 2,147,483,647 and not as a
    // negative amount.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(toman, INT32_MIN, INT32_MAX));
}

// A button handler set by a list load: one per button, however many loads set it.
void bindOnce(Node* n, std::function<void()> fn) {
    // Assigning a one-element list drops the earlier handler; appending would run the action once
    // per load so far on a single tap. A null node or one without a button is skipped.
    if (auto* b = n ? n->get<platform::Button>() : nullptr) b->onClick = {std::move(fn)};
}

}  // namespace

// --- opening and closing ---

void click::bagclick() {
    resetToListView();
    hide(products);
    removeRows();
    // A load still waiting for its reply would add rows to the containers just emptied, so it is
    // stopped before a new one can start.
    stopTask("getbag");
    // The tab's colour is the record of whether the panel is open: grey means closed, so this tap
    // opens it. Code that opens or closes the panel must repaint the tab, or the next tap goes the
    // wrong way.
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
    // Hiding the panel at once would cut the closing animation off, so it stays active for 0.2
    // seconds more.
    co_await platform::seconds(0.2);
    hide(upmenubag);
}

// Unlike falseBag, this drops the rows and leaves upmenubag active. Storing "false" in resumbuy
// withdraws the "true" that addressButton sets on its way to the account page.
void click::bagclose() {
    removeRows();
    stopTask("getbag");
    paintTab(bagimage, kTabGrey);
    prefs().setString("resumbuy", "false");
    playCart("upmenuback");
}

// Reloads the list without changing the view or the tab; the subtotal reads zero until the new
// rows are in.
void click::startbag() {
    removeRows();
    setText(element(cart.sumobj, 0), toman(0));
    stopTask("getbag");
    startTask("getbag", getbag());
}

void click::redplusdel() { removeRows(); }

void click::removeRows() {
    // The picture loop of getbag and the button handlers can still hold these rows, and their node
    // pointers are not cleared here. This mark is what tells a holder that the nodes are gone.
    for (auto& r : rows_) r->removed = true;
    rows_.clear();
    if (cart.bagcontianer) cart.bagcontianer->destroyChildren();
    if (cart.finalconfirmcontianer) cart.finalconfirmcontianer->destroyChildren();
    // Comes after the children are destroyed, because the height is summed from the items in the
    // container.
    fitTotalsBlock();
}

// The panel as it opens: the list view, with the checkout cleared.
void click::resetToListView() {
    show({cart.sumobj, cart.scrollviewproduct});
    hide({cart.finallsumobj, changeadressobj, cart.post, cart.payobjparant});
    clearMarksAndErrors();
    // withTax_ is tested for presence, not for value, so a computed total of 0 is shown as it is.
    // The stored sum serves until a row has been loaded.
    setLine(3, toman(withTax_ ? *withTax_ : prefs().getInt("sumWithTax")));
    resetCoupon();
}

void click::showFilled(bool on) { setShown(element(element(element(upmenubag, 1), 0), 4), on); }

// --- the list ---

Task click::getbag() {
    auto& p = prefs();
    // The loop below adds line totals onto subtotal_, so a reload that did not start from zero
    // would count the cart twice.
    setSubtotal(0);
    shop::FormFields fields{{"user_id", p.getString("userid")}, {"limit", ""}, {"offset", ""}};
    auto reply = co_await ServerRequest(*this, "/get_cart", fields);
    if (!reply.reachable) co_return;
    auto list = platform::PhotoData::CreateFromJSON(reply.body);
    // An unreadable reply and a status other than "200" are both shown as an empty cart.
    if (!list || list->status != "200") {
        show(cart.notexistbag);
        showFilled(false);
        co_return;
    }
    for (std::size_t k = 0; k < list->data.size(); ++k) {
        const platform::Data01& record = list->data[k];
        hide(cart.notexistbag);
        Node* row = cart.bagcontianer ? scene().instantiate(cart.bagitemprefab, *cart.bagcontianer) : nullptr;
        Node* item = cart.finalconfirmcontianer ? scene().instantiate(cart.finalconfirmitemprefab, *cart.finalconfirmcontianer)
                                                : nullptr;
        // A row needs both its list node and its checkout node. Stopping here leaves rows_ shorter
        // than the reply, which later ends the load before its pictures.
        if (!row || !item) break;
        // Shared ownership lets the tap handlers and the picture loop keep the record after rows_
        // has dropped it.
        auto r = std::make_shared<CartRow>();
        r->record = record;
        r->position = k;
        r->row = row;
        r->item = item;
        rows_.push_back(r);
        setText(element(row, 2), record.name);
        setText(element(row, 3), "قیمت: " + record.price + " تومان");
        setText(element(row, 4), record.count);
        setText(element(item, 0), record.name);
        setText(element(item, 2), record.count);
        r->count = countOf(record.count);
        p.setInt("countbag", r->count);
        // Button 7 takes one piece off and button 6 deletes the row, so a row offers deletion only
        // at its last piece.
        if (r->count > 1) {
            show(element(row, 7));
            hide(element(row, 6));
        }
        card::onTap(element(row, 6), [this, r] { remove(r); });
        card::onTap(element(row, 7), [this, r] { minus(r); });
        card::onTap(element(row, 5), [this, r] { plus(r); });
        // A price text that cannot be read leaves the previous unit price, as before.
        if (auto price = readPrice(record.price)) p.setInt("pricebag", *price);
        // Widened before multiplying: 3 pieces at 900,000,000 make 2,700,000,000, which 32 bits
        // cannot hold.
        const std::int64_t lineTotal = std::int64_t(p.getInt("countbag")) * p.getInt("pricebag");
        setText(element(item, 1), toman(lineTotal));
        setSubtotal(subtotal_ + lineTotal);
        // The tax is the one stored from an earlier invoice reply, not one worked out from these
        // rows. With a subtotal of 500,000 and a stored tax of 45,000 this gives 545,000.
        withTax_ = subtotal_ + p.getInt("fs_totall_tax");
        p.setInt("sumWithTax", storable(*withTax_));
    }
    // The list was emptied the last time the cart was found empty; rows bring it back.
    if (!rows_.empty()) showFilled(true);
    fitTotalsBlock();
    showSubtotal();
    bindCheckoutButtons();

    if (rows_.size() != list->data.size()) co_return;
    // Every row's picture is on its way at once. Each lands on the row it was asked for
    // (the rows are held, so deletions meanwhile shift nothing), or not at all when that
    // row was deleted or its picture failed: then the row keeps its placeholder.
    const std::vector<RowPtr> rows = rows_;
    PictureBatch pictures(*this, "getbag.picture");
    // Pictures are added in row order because take(k) below pairs the k-th picture with rows[k].
    for (const auto& r : rows) pictures.add(r->record.img, shownSize(pictureArea(r->record)));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        platform::PicturePtr picture = co_await pictures.take(k);
        const RowPtr& r = rows[k];
        // Tested after the wait, since the row may have been deleted or the panel emptied
        // meanwhile; its node pointer must not be used then.
        if (r->removed || !picture) continue;
        Node* pic = element(r->row, 1);
        if (auto* img = pic ? pic->get<platform::Image>() : nullptr) {
            img->setPicture(picture);
            pic->rect.sizeDelta = pictureArea(r->record);
            pic->markDirty();
        }
    }
}

void click::showSubtotal() { setText(element(cart.sumobj, 0), toman(subtotal_)); }

// Updates the member and the store but no text, so callers follow with showSubtotal. The parameter
// hides the toman formatter inside this body.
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
    // 1010 is the height with no items; three items 120 high make it 1370.
    cart.finallsumobj->rect.sizeDelta.y = 1010 + rows;
    cart.finallsumobj->markDirty();
}

// --- row buttons ---

std::int32_t click::badgeCount() const {
    // The badge's own text is the source of the count, so a change to how it is written must stay
    // readable for countOf.
    auto* t = textOf(element(countbagint, 0));
    return t ? countOf(t->text) : 0;
}

void click::rowFigures(const RowPtr& r) {
    // The caller stores countbag first, because the line total is computed from the stored count
    // while the two count texts use the row's own.
    auto& p = prefs();
    // pricebag is shared by the whole cart and holds the price of the last row handled, so it is
    // set to this row's price before it is used here and in the caller's subtotal.
    if (auto price = readPrice(r->record.price)) p.setInt("pricebag", *price);
    setText(element(r->row, 4), std::to_string(r->count));
    setText(element(r->item, 1), toman(std::int64_t(p.getInt("countbag")) * p.getInt("pricebag")));
    setText(element(r->item, 2), std::to_string(r->count));
}

void click::plus(const RowPtr& r) {
    auto& p = prefs();
    p.setString("product_id", r->record.id);
    p.setInt("countbag", ++r->count);
    // Only the step from 1 to 2 swaps delete for minus; higher counts already show minus.
    if (p.getInt("countbag") == 2) {
        show(element(r->row, 7));
        hide(element(r->row, 6));
    }
    rowFigures(r);
    p.setInt("countbagint", badgeCount() + 1);
    // The task takes product_id, countbag and countbagint from the store, so they are written
    // before it starts. For a row of 1 at 250,000, it sends count 2 while the subtotal grows by
    // 250,000.
    startTask("reduseorplaustbag", reduseorplaustbag());
    setSubtotal(subtotal_ + p.getInt("pricebag"));
    showSubtotal();
}

void click::minus(const RowPtr& r) {
    auto& p = prefs();
    p.setString("product_id", r->record.id);
    p.setInt("countbag", --r->count);
    // Going from 2 to 1 brings the delete button back, so the last piece leaves through remove.
    if (p.getInt("countbag") == 1) {
        hide(element(r->row, 7));
        show(element(r->row, 6));
    }
    rowFigures(r);
    p.setInt("countbagint", badgeCount() - 1);
    startTask("reduseorplaustbag", reduseorplaustbag());
    setSubtotal(subtotal_ - p.getInt("pricebag"));
    showSubtotal();
}

void click::remove(const RowPtr& r) {
    auto& p = prefs();
    p.setString("basketid", r->record.basket_id);
    p.setInt("countbag", --r->count);
    // Runs while the nodes still exist, and also loads pricebag for the subtraction below. Delete
    // is offered at count 1, so one unit price is the whole line.
    rowFigures(r);
    setSubtotal(subtotal_ - p.getInt("pricebag"));
    showSubtotal();
    r->removed = true;
    std::erase(rows_, r);
    if (r->row && r->row->parent()) r->row->parent()->destroyChild(*r->row);
    if (r->item && r->item->parent()) r->item->parent()->destroyChild(*r->item);
    // Cleared so that later holders of the row find no node instead of a destroyed one.
    r->row = r->item = nullptr;
    fitTotalsBlock();
    p.setInt("countbagint", badgeCount() - 1);
    startTask("deletbag", deletbag());
}

Task click::reduseorplaustbag() {
    auto& p = prefs();
    // The badge changes before the shop answers. The request carries the row's full new count, not
    // the difference.
    setText(element(countbagint, 0), std::to_string(p.getInt("countbagint")));
    shop::FormFields fields{{"user_id", p.getString("userid")},
                            {"product_id", p.getString("product_id")},
                            {"count", std::to_string(p.getInt("countbag"))}};
    auto reply = co_await ServerRequest(*this, "/update_cart", fields);
    if (!reply.reachable) co_return;
    first_generate_factor();
}

Task click::deletbag() {
    auto& p = prefs();
    const std::int32_t badge = p.getInt("countbagint");
    setText(element(countbagint, 0), std::to_string(badge));
    if (badge == 0) hide(countbagint);
    shop::FormFields fields{{"user_id", p.getString("userid")}, {"basket_id", p.getString("basketid")}};
    auto reply = co_await ServerRequest(*this, "/delete_cart", fields);
    if (!reply.reachable) co_return;
    // Judged by the checkout items left when the reply arrives; remove has already destroyed the
    // deleted row's item.
    const bool any = cart.finalconfirmcontianer && cart.finalconfirmcontianer->childCount() > 0;
    showFilled(any);
    setShown(cart.notexistbag, !any);
}

// --- the badge ---

void click::countbagvoid() { startTask("getbagcount", getbagcount()); }

Task click::getbagcount() {
    auto& p = prefs();
    if (p.getString("login") != "true") co_return;
    shop::FormFields fields{{"user_id", p.getString("userid")}, {"limit", ""}, {"offset ", ""}};
    auto reply = co_await ServerRequest(*this, "/get_cart", fields);
    if (!reply.reachable) co_return;
    auto list = platform::PhotoData::CreateFromJSON(reply.body);
    p.setInt("sumcount", 0);
    if (list && list->status == "200") {
        show(countbagint);
        for (const auto& record : list->data) {
            p.setInt("countte", countOf(record.count));
            // Adds pieces, not rows: counts of 2, 1 and 3 give a badge of 6.
            p.setInt("sumcount", p.getInt("sumcount") + p.getInt("countte"));
        }
    } else {
        hide(countbagint);
    }
    setText(element(countbagint, 0), std::to_string(p.getInt("sumcount")));
}

}  // namespace shop
