/*
 * Fills one container with product cards, for a category or for a show-all path, and handles the
 * taps on them. productclick and relist empty the container and start load, which makes the cards
 * from the reply and adds their pictures afterwards; relist hands over to search while its results
 * stand in. Taps put the product's id in productid, or in the stored "productinformationtxt",
 * before starting the work that needs it. Favourite and cart requests also call image::startall,
 * which refreshes the marks on the home cards.
 */
#include "catalog/getproduct.h"

#include <spdlog/spdlog.h>

#include "core/api/cart.h"
#include "core/api/shell.h"
#include "catalog/image.h"
#include "catalog/list_card_layout.h"
#include "core/list_entry.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "catalog/product_texts.h"
#include "catalog/productinfo.h"
#include "catalog/search.h"
#include "catalog/search_state.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using platform::Node;
using platform::Task;
using namespace catalog;
using namespace card;

namespace {
// load tells the layouts apart by shape alone: 1260 by 380 is wide, 586 by 769 is not. The big
// cell must therefore stay wider than tall, and the small one must not become so.
constexpr platform::Vec2 kBigCell{1260, 380};
constexpr platform::Vec2 kSmallCell{586, 769};
}  // namespace

void getproductFields::bind(platform::Binder& b) {
    b.field("shopcontianer", shopcontianer);
    // The same name is bound a second time, to get the grid component that sits on that node.
    b.field("shopcontianer", grid);
    b.field("categotis", categotis);
    b.field("upmebag", upmebag, platform::Binder::Optional);
    b.field("upmenubag", upmenubag, platform::Binder::Optional);
    b.field("navobj", navobj);
    b.field("loginQuestion", loginQuestion);
    b.field("panelconfirm", panelconfirm);
    b.field("canvas", canvas);
    b.field("loading", loading);
    b.field("VideoPlayer", VideoPlayer);
    b.field("script", script);
    b.value("listcard", listcard);
}

void getproduct::bind(platform::Binder& b) {
    // The screen files bind the fields ("binds"); this declares them.
    f_.bind(b);
    b.action("productclick", [this](const std::string& id) { productclick(id); });
    b.action("changedesignbig", [this] { changedesignbig(); });
    b.action("changedesignsmall", [this] { changedesignsmall(); });
    b.action("startshowall", [this] { startshowall(); });
    b.action("deleteall", [this] { deleteall(); });
    b.action("start11", [this] { start11(); });
    b.action("closeconfirm", [this] { closeconfirm(); });
}

void getproduct::awake() {
    // Made here and not earlier because it needs the fields that bind fills in.
    loading_ = {f_.canvas, f_.loading, f_.VideoPlayer};
}

bool getproduct::searchbool() const { return app().state().get<SearchState>().searchbool; }

// --- operations ---

void getproduct::productclick(const std::string& id) {
    // Both loads are stopped first, so that neither goes on adding its cards to the container
    // emptied below.
    stopTask("products");
    stopTask("showall");
    idproduct = id;
    // With the flag down, a later change of layout reloads this category instead of the search
    // results.
    app().state().get<SearchState>().searchbool = false;
    if (auto* drawer = f_.navobj->get<DrawerApi>()) drawer->Close();
    auto* tabs = f_.script->get<CartApi>();
    if (tabs && tabs->cartPanelOpen()) tabs->bagclick();
    removeEveryCard();
    startTask("products", products());
    // homeclick1 leaves the list alone; homeclick would call deleteall and so stop the load
    // started just above.
    if (tabs) tabs->homeclick1();
}

void getproduct::changedesignbig() { relist(true, ListKind::Category); }

void getproduct::changedesignsmall() { relist(false, ListKind::Category); }

void getproduct::startshowall() { relist(true, ListKind::ShowAll); }

// Empties the list, sets its layout, then fills it again: with the full search results
// while they stand in for a category, otherwise with the given load.
void getproduct::relist(bool big, ListKind load) {
    removeEveryCard();
    // The layout has to be set before the load, which reads the cell size to arrange each card.
    layout(big);
    if (searchbool()) {
        if (auto* s = f_.script->get<search>()) s->setbool();
    } else if (load == ListKind::ShowAll) {
        startTask("showall", showall());
    } else {
        startTask("products", products());
    }
}

void getproduct::deleteall() {
    // Stopping the loads before clearing keeps a waiting reply from filling the list again.
    stopTask("products");
    stopTask("showall");
    removeEveryCard();
}

void getproduct::start11() {
    const std::string login = prefs().getString("login");
    // A login value that is neither "true" nor "false" makes this do nothing.
    if (login == "true") {
        productid = prefs().getString("productinformationtxt");
        startTask("setbuy1", setbuy1());
    } else if (login == "false") {
        showLoginQuestion(f_.loginQuestion, kLoginForCart);
    }
}

void getproduct::closeconfirm() {
    f_.panelconfirm->setActive(false);
}

// --- loads ---

Task getproduct::products() { return load(ListKind::Category); }
Task getproduct::showall() { return load(ListKind::ShowAll); }

// Goes over the records twice: first for the cards with their texts and taps, then for the
// pictures. The second round waits at each picture, and other code may change the container during
// those waits.
Task getproduct::load(ListKind kind) {
    loading_.begin();
    if (f_.upmebag) f_.upmebag->setActive(false);
    f_.categotis->setActive(true);

    shop::FormFields fields;
    std::string path;
    if (kind == ListKind::Category) {
        path = "/products";
        fields = {{"type", idproduct},
                  {"limit", "50"},
                  {"offset", ""},
                  {"user_id", prefs().getString("userid")},
                  {"id", prefs().getString("productinformationtxt")}};
    } else {
        // image::showall stores this path, such as "/last_products", before it calls startshowall.
        path = prefs().getString("idshowall");
        fields = {{"limit", "50"}, {"offset", ""}, {"user_id", prefs().getString("userid")}};
    }
    auto reply = co_await ServerRequest(*this, path, fields);
    // The list stays behind the loading video only while cards are on their way; with no
    // network or an unreadable reply there is nothing to wait for.
    if (!reply.reachable) {
        loading_.end();
        co_return;
    }
    auto data = platform::PhotoData::CreateFromJSON(reply.body, reply.recordLimit);
    if (!data) {
        loading_.end();
        co_return;
    }
    const auto& records = data->data;
    // Children the container must hold before the interface is shown: three for a category, four
    // for show-all.
    const std::size_t revealAt = kind == ListKind::Category ? 3 : 4;
    const bool wide = f_.grid->cellSize.x > f_.grid->cellSize.y;
    const std::string login = prefs().getString("login");
    index = 0;
    bool picturesDue = false;
    const ListEntries entries;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& record = records[k];
        Node* card = scene().instantiate(f_.listcard, *f_.shopcontianer);
        if (!card) break;
        // The record's number goes with the card, so the picture round can look the card up by k
        // instead of holding a pointer across the waits.
        entries.mark(*card, k);
        arrangeListCard(*card, wide);
        if (f_.shopcontianer->childCount() == revealAt) loading_.end();
        applyFavouriteMarks(*card, kListCard, record.is_fave, login);
        if (kind == ListKind::Category)
            if (auto sub = listSubtitle(record.jens_name, record.city, difficultyLabel(record.pro_type)))
                setText(slot(*card, kListSubtitle), *sub);
        fillNameAndPrice(*card, kListCard, record);
        bindCard(*card, record, kind);
        ++index;
        if (kind == ListKind::ShowAll && f_.shopcontianer->childCount() == records.size()) picturesDue = true;
    }
    // Short lists never reach the reveal count: the cards are all there, so show them.
    loading_.end();
    // A category is judged once, at the end: 10 records in an emptied container leave 10 children,
    // while 4 cards from elsewhere make it 14 and no picture is fetched.
    if (kind == ListKind::Category) picturesDue = f_.shopcontianer->childCount() == records.size();
    if (!picturesDue) co_return;  // cards of another load are mixed in: no pictures
    // Every picture is on its way at once; each goes to the card made for its record, and a
    // card that was removed meanwhile (a reload, another list in the container) gets none.
    PictureBatch pictures(*this, kind == ListKind::Category ? "products.picture" : "showall.picture");
    for (const auto& record : records)
        pictures.add(kind == ListKind::Category ? record.img_gallery : record.img, shownSize(pictureSize(record.is_big)));
    for (std::size_t k = 0; k < records.size(); ++k) {
        platform::PicturePtr fresh = co_await pictures.take(k);
        // webTexture keeps the last picture that did arrive; a failed one does not clear it.
        if (fresh) webTexture = fresh;
        Node* card = entries.find(*f_.shopcontianer, k);
        if (!card) continue;
        Node* picture = slot(*card, kListCard.picture);
        putPicture(picture, fresh);
        sizePicture(picture, records[k].is_big);
    }
}

void getproduct::bindCard(Node& card, const platform::Data01& record, ListKind kind) {
    // Copied because the tap handlers outlive the record, which is freed when load ends.
    const std::string id = record.id;
    Node* add = slot(card, kListCard.addFavourite);
    Node* remove = slot(card, kListCard.removeFavourite);
    onTap(&card, [this, id] { openProduct(id); });
    onTap(add, [this, id, add, remove] {
        productid = id;
        const std::string login = prefs().getString("login");
        if (login == "true") {
            // The mark changes at once, before the server has answered. setpopular reads
            // productid, so the assignment above has to come before the task is started.
            showFavourite(add, remove, true);
            startTask("setpopular", setpopular());
            callStartall();
        } else if (login == "false") {
            showLoginQuestion(f_.loginQuestion, kLoginForFavourites);
        }
    });
    onTap(remove, [this, id, add, remove, kind] {
        productid = id;
        showFavourite(add, remove, false);
        startTask("delpopular", delpopular());
        // delpopular refreshes the home marks after its request on both lists; show-all also does
        // so here, without waiting for the reply.
        if (kind == ListKind::ShowAll) callStartall();
    });
    // A logged-out customer is asked to log in on both lists: an add-to-cart without a
    // customer id can only fail.
    onTap(slot(card, kListCartButton), [this, id] {
        const std::string login = prefs().getString("login");
        if (login == "true") {
            productid = id;
            startTask("setbuy", setbuy());
        } else if (login == "false") {
            showLoginQuestion(f_.loginQuestion, kLoginForCart);
        }
    });
}

// --- handler requests ---

Task getproduct::setpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")}, {"product_id", productid}};
    auto reply = co_await ServerRequest(*this, "/favourite", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    // This second refresh needs a 200 status and the big layout, for which layout sets bigitem to
    // true.
    if (data && data->status == "200" && bigitem) callStartall();
}

Task getproduct::delpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")}, {"product_id", productid}};
    // The reply is not looked at: the refresh runs whether or not the removal succeeded and reads
    // the marks from the server again.
    co_await ServerRequest(*this, "/delete_favourites", fields);
    callStartall();
}

Task getproduct::setbuy() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")}, {"product_id", productid}, {"count", "1"}};
    auto reply = co_await ServerRequest(*this, "/add_cart", fields);
    if (!reply.reachable) co_return;
    // Runs on whatever reply came, before the status is read; the cart count below needs a 200.
    callStartall();
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    if (auto* tabs = f_.script->get<CartApi>()) tabs->countbagvoid();
}

// Takes the id from the stored "productinformationtxt" and not from productid as setbuy does;
// success also shows panelconfirm and the cart badge.
Task getproduct::setbuy1() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("productinformationtxt")},
                            {"count", "1"}};
    auto reply = co_await ServerRequest(*this, "/add_cart", fields);
    if (!reply.reachable) co_return;
    callStartall();
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    if (auto* tabs = f_.script->get<CartApi>()) tabs->countbagvoid();
    f_.panelconfirm->setActive(true);
    if (f_.upmenubag)
        if (Node* badge = f_.upmenubag->at("1/0/4")) badge->setActive(true);
}

// --- helpers ---

void getproduct::layout(bool big) {
    f_.grid->cellSize = big ? kBigCell : kSmallCell;
    f_.shopcontianer->markDirty();
    bigitem = big;
}

void getproduct::removeEveryCard() { f_.shopcontianer->destroyChildren(); }

void getproduct::openProduct(const std::string& id) {
    // test gets no argument: the id is passed on through this stored value, which load and setbuy1
    // read as well.
    prefs().setString("productinformationtxt", id);
    if (auto* p = f_.script->get<productinfo>()) p->test();
}

void getproduct::callStartall() {
    if (auto* home = f_.script->get<image>()) home->startall();
}

}  // namespace shop
