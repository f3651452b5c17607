/*
 * Fills the home page from the server and keeps its favourite marks and network watch current. On
 * start, each slide show, section, poster and grid card gets its own named task, so a slow or
 * failed part doesn't hold up the others. The loading screen stays until the Popular section has
 * enough cards or fails, or an early check finds no network. Taps pass the product id on through
 * the pref "productinformationtxt", which must be written before the product panel or a favourite
 * task reads it. After a favourite change the marks are read again and the existing cards stay in
 * place.
 */
#include "catalog/image.h"

#include <spdlog/spdlog.h>

#include "catalog/getproduct.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "catalog/productinfo.h"
#include "core/server_request.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"
#include "platform/widgets/carousel.h"

namespace shop {

using platform::Node;
using platform::Task;
using namespace card;

namespace {

// Loading and refreshing have separate task names, so startall can stop a refresh without cutting
// off the first load of the same section.
struct SectionInfo {
    const char* path;
    const char* refreshTask;
    const char* task;
};
SectionInfo infoOf(image::Section s) {
    switch (s) {
        case image::Section::Popular: return {"/popular", "popular1", "popular"};
        case image::Section::MostSelling: return {"/most_selling", "mostselling1", "mostselling"};
        case image::Section::LastProduct: return {"/last_products", "lastproduct1", "lastproduct"};
    }
    // Reached only by a value outside the enum, which is then treated as Popular.
    return {"/popular", "popular1", "popular"};
}

// The fixed grid: product, row and column, picture on the web host.
struct GridSlot {
    const char* id;
    int row, column;
    const char* picture;
};
// The index here is the k of the grid methods: k = 3 is product 129 at row 1, column 0, with
// picture 1.jpg. Names, prices and favourite marks still come from the server.
constexpr std::array<GridSlot, 6> kGrid{{
    {"148", 0, 0, "/AR/poster/4.jpg"},
    {"173", 0, 1, "/AR/poster/5.jpg"},
    {"142", 0, 2, "/AR/poster/6.jpg"},
    {"129", 1, 0, "/AR/poster/1.jpg"},
    {"172", 1, 1, "/AR/poster/2.jpg"},
    {"157", 1, 2, "/AR/poster/3.jpg"},
}};

}  // namespace

// The quoted names are the keys the screen files use, so odd spellings must stay. The last three
// are names of templates from which cards, slides and dots are made, not nodes.
void imageFields::bind(platform::Binder& b) {
    b.field("canvas", canvas);
    b.field("loading", loading);
    b.field("VideoPlayer", VideoPlayer);
    b.field("notconnection", notconnection);
    b.field("panelinternet", panelinternet);
    b.field("loginQuestion", loginQuestion);
    b.field("slideshow", slideshow);
    b.field("pagedots", pagedots);
    b.field("postercarousel", postercarousel);
    b.field("postercontainer", postercontainer);
    b.field("popularcontianer", popularcontianer);
    b.field("mostsellingcontianer", mostsellingcontianer);
    b.field("lastproductcontianer", lastproductcontianer);
    b.field("threeghalebcontianer1", threeghalebcontianer1);
    b.field("script", script);
    b.value("homecard", homecard);
    b.value("slide", slide);
    b.value("pagedot", pagedot);
}

void image::bind(platform::Binder& b) {
    // The screen files bind the fields ("binds"); this declares them.
    f_.bind(b);
    b.action("startall", [this] { startall(); });
    b.action("showall", [this](const std::string& a) { showall(a); });
    b.action("reloadscene", [this] { reloadscene(); });
}

void image::awake() {
    // Done before start, which calls begin on it.
    loading_ = {f_.canvas, f_.loading, f_.VideoPlayer};
}

void image::start() {
    auto& p = prefs();
    if (p.getString("firsttime") == "2") p.setString("firsttime", "1");
    // A lost connection leaves this at 1. Back at 0, it lets update start the network watch again,
    // for example after reloadscene.
    p.setInt("timecal", 0);
    // Frame rate and orientation: the desktop loop paces itself and its window is
    // always portrait, so there is nothing to ask for here.
    startTask("timecal1", timecal1());
    // Has to come before the tasks: reveal works only once, so a begin after it would leave the
    // loading screen up.
    loading_.begin();
    startTask("timecal", timecal());
    startTask("slid", slid());
    for (auto s : {Section::Popular, Section::MostSelling, Section::LastProduct}) startTask(infoOf(s).task, section(s));
    startTask("posterr", posterr(0, "/AR/poster/2poster.jpg", "174"));
    startTask("posterr2", posterr(1, "/AR/poster/1poster.jpg", "178"));
    // k runs from 0 to 5 and must stay within kGrid, while the task names run from 1 to 6.
    for (int k = 0; k < 6; ++k) startTask("threeghalebproduct" + std::to_string(k + 1), threeghalebproduct(k));
    // Every opening of the home screen starts the AR content afresh.
    if (!platform::bundles::bundleLoader(app()).cache().clearAll()) spdlog::warn("bundle cache not fully emptied");
}

void image::update() {
    // 0 means that no check is waiting. The task sets 1 as its first step, which keeps later
    // frames from starting another during its two-second wait.
    if (prefs().getInt("timecal") == 0) startTask("timecalte", timecalte());
}

// --- operations called by siblings and controls ---

void image::startall() {
    // Older refreshes are stopped first, so that a slow reply doesn't paint outdated marks over
    // newer ones.
    for (auto s : {Section::Popular, Section::MostSelling, Section::LastProduct}) stopTask(infoOf(s).refreshTask);
    for (auto s : {Section::Popular, Section::MostSelling, Section::LastProduct})
        startTask(infoOf(s).refreshTask, refreshSection(s));
    startTask("start1", start1());
}

void image::showall(const std::string& number) {
    // These numbers don't follow the order of the Section enum: "1" is the last products and "2"
    // the most selling. Other texts do nothing.
    const char* path = number == "0" ? "/popular" : number == "1" ? "/last_products" : number == "2" ? "/most_selling" : nullptr;
    if (!path) return;
    // Stored before the call, since startshowall takes no argument.
    prefs().setString("idshowall", path);
    if (auto* g = f_.script->get<getproduct>()) g->startshowall();
}

void image::reloadscene() { app().scenes().open(scene().name()); }

// --- tasks ---

Task image::timecalte() {
    prefs().setInt("timecal", 1);
    co_await platform::seconds(2);
    if (app().network().reachable()) {
        prefs().setInt("timecal", 0);
        startTask("timecalte", timecalte());
        co_return;
    }
    // Staying at 1 ends the watch: update starts no further check, so the panel is raised once
    // until start resets the pref.
    prefs().setInt("timecal", 1);
    f_.panelinternet->setActive(true);
}

Task image::timecal() {
    co_await platform::seconds(1);
    if (app().network().reachable()) co_return;
    // Without a network the loading screen goes after one second, ahead of the Popular request's
    // own failure, so the panel isn't left waiting behind it.
    reveal();
    f_.panelinternet->setActive(true);
}

Task image::timecal1() {
    for (;;) {
        co_await platform::seconds(8);
        if (auto* c = carousel(f_.postercarousel)) c->next();
        if (auto* c = carousel(f_.slideshow)) c->next();
    }
}

Task image::slid() {
    shop::FormFields fields;
    auto reply = co_await ServerRequest(*this, "get_SlideShow", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body, reply.recordLimit);
    if (!data) co_return;
    auto* slides = carousel(f_.slideshow);
    PictureBatch pictures(*this, "slid.picture");
    for (const platform::Data01& record : data->data)
        pictures.add(record.img1.empty() ? std::string() : record.img1.front(), shownSize(f_.slideshow));
    for (std::size_t i = 0; i < data->data.size(); ++i) {
        platform::PicturePtr fresh = co_await pictures.take(i);
        if (fresh) webTexture = fresh;
        // Must come before addPanel, because the dot's place is worked out from the number of
        // slides already there.
        addPageDot();
        Node* slide = slides ? slides->addPanel(f_.slide, static_cast<int>(i)) : nullptr;
        // A slide whose picture failed keeps the template's own look, never another slide's picture.
        if (slide) putPicture(slide->child(0) ? slide->child(0) : slide, fresh);
    }
}

void image::addPageDot() {
    auto* slides = carousel(f_.slideshow);
    const int before = slides ? slides->count() : 0;
    Node* dot = scene().instantiate(f_.pagedot, *f_.pagedots);
    if (!dot) return;
    // Each dot goes one dot-width further along and the row shifts back by half a width,
    // so the row stays centred as it grows. Mirrored for the right-to-left interface:
    // the first slide is the rightmost panel, so its dot is the rightmost dot.
    const float w = dot->rect.sizeDelta.x;
    // With w = 20, three dots sit at -20, -40 and -60 and the row has moved 30 to the right. Their
    // middle is then at -10 from the row's first place, just as for a single dot (-20 + 10).
    dot->rect.anchoredPosition = {-w * static_cast<float>(before + 1), 0};
    dot->rect.rotation = 0;
    f_.pagedots->rect.anchoredPosition.x += w / 2;
    f_.pagedots->markDirty();
}

Task image::section(Section s) {
    const SectionInfo info = infoOf(s);
    shop::FormFields fields{{"limit", "6"}, {"offset", ""}, {"user_id", prefs().getString("userid")}};
    auto reply = co_await ServerRequest(*this, info.path, fields);
    if (!reply.reachable) {
        // Only Popular controls the loading screen, so each of its early exits has to reveal the
        // page. The other two sections just stay empty.
        if (s == Section::Popular) {
            f_.notconnection->setActive(true);
            reveal();
        }
        co_return;
    }
    auto data = platform::PhotoData::CreateFromJSON(reply.body, reply.recordLimit);
    if (!data) {
        if (s == Section::Popular) reveal();
        co_return;
    }
    Node* list = container(s);
    // Every picture of the section is on its way at once; the cards are still made in
    // reply order, each as soon as its own picture (and those before it) are in.
    PictureBatch pictures(*this, std::string(info.task) + ".picture");
    for (const platform::Data01& record : data->data) pictures.add(record.img, shownSize(pictureSize(record.is_big)));
    for (std::size_t k = 0; k < data->data.size(); ++k) {
        // The reply lives in the coroutine's frame, so this reference stays valid across the wait
        // below.
        const platform::Data01& record = data->data[k];
        platform::PicturePtr fresh = co_await pictures.take(k);
        if (fresh) webTexture = fresh;
        Node* card = scene().instantiate(f_.homecard, *list);
        // Leaves only the loop, so Popular still reaches the reveal after it.
        if (!card) break;
        Node* picture = slot(*card, kHomeCard.picture);
        sizePicture(picture, record.is_big);
        putPicture(picture, fresh);
        applyFavouriteMarks(*card, kHomeCard, record.is_fave, prefs().getString("login"));
        fillNameAndPrice(*card, kHomeCard, record);
        // Copied because the tap handler outlives the reply, which goes when this task ends.
        const std::string id = record.id;
        onTap(card, [this, id] { openProduct(id); });
        bindFavouriteButtons(*card, kHomeCard.addFavourite, kHomeCard.removeFavourite, id);
        // The container starts with one fixed element, so three children mean two cards are in.
        // The page then appears without waiting for the remaining ones.
        if (s == Section::Popular && list->childCount() == 3) reveal();
    }
    // Fewer than two cards would never reveal the feed: the section is complete, so show it.
    if (s == Section::Popular) reveal();
}

// Asks with the same limit and offset as section, because the match by position needs the same
// products in the same order. Names, prices and pictures are left alone.
Task image::refreshSection(Section s) {
    const SectionInfo info = infoOf(s);
    shop::FormFields fields{{"limit", "6"}, {"offset", ""}, {"user_id", prefs().getString("userid")}};
    auto reply = co_await ServerRequest(*this, info.path, fields);
    if (!reply.reachable) {
        f_.notconnection->setActive(true);
        co_return;
    }
    auto data = platform::PhotoData::CreateFromJSON(reply.body, reply.recordLimit);
    if (!data) co_return;
    Node* list = container(s);
    const std::string login = prefs().getString("login");
    // Matched by position: record k marks the card after the container's fixed element.
    for (std::size_t k = 0; k < data->data.size() && k + 1 < list->childCount(); ++k)
        applyFavouriteMarks(*list->child(k + 1), kHomeCard, data->data[k].is_fave, login);
}

// The texts are taken by value so that the coroutine owns them; the caller's temporaries are gone
// after its first wait.
Task image::posterr(int tile, std::string picturePath, std::string productId) {
    const std::string url = webHostUrl(app().settings().get("webHost"), picturePath);
    const auto shown = shownSize(f_.postercontainer->child(static_cast<std::size_t>(tile)));
    platform::PicturePtr fresh;
    // Either pictureFrom gets the picture from the address itself, or the reply is fetched here
    // and handed to it. Both ways may end with no picture.
    if (picturesDownloadOffLoop(app()))
        fresh = co_await pictureFrom(app(), url, shown);
    else
        fresh = co_await pictureFrom(app(), co_await platform::fetch(pictureRequest(url)), url, shown);
    if (fresh) webTexture = fresh;
    // The tile is looked up again after the download instead of keeping a pointer across the wait.
    Node* poster = f_.postercontainer->child(static_cast<std::size_t>(tile));
    if (!poster) co_return;
    putPicture(poster->child(0) ? poster->child(0) : poster, fresh);
    onTap(poster, [this, productId] { openProduct(productId); });
}

Task image::threeghalebproduct(int k) {
    const GridSlot& g = kGrid[static_cast<std::size_t>(k)];
    shop::FormFields fields{{"id", g.id}, {"user_id", prefs().getString("userid")}};
    auto reply = co_await ServerRequest(*this, "/product_info", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) co_return;
    Node* card = gridCard(k);
    if (!card) co_return;
    // Marks, name and price go in before the download, so the card can be read while its picture
    // is still on the way.
    applyFavouriteMarks(*card, kGridCard, data->data.is_fave, prefs().getString("login"));
    fillNameAndPrice(*card, kGridCard, data->data);
    const std::string url = webHostUrl(app().settings().get("webHost"), g.picture);
    const auto shown = shownSize(slot(*card, kGridCard.picture));
    platform::PicturePtr fresh;
    if (picturesDownloadOffLoop(app()))
        fresh = co_await pictureFrom(app(), url, shown);
    else
        fresh = co_await pictureFrom(app(), co_await platform::fetch(pictureRequest(url)), url, shown);
    if (fresh) webTexture = fresh;
    putPicture(slot(*card, kGridCard.picture), fresh);
    // Taps are bound only now, once the picture is in.
    const std::string id = g.id;
    onTap(card, [this, id] { openProduct(id); });
    bindFavouriteButtons(*card, kGridCard.addFavourite, kGridCard.removeFavourite, id);
}

// Asks for one card at a time, each request waiting for the one before, unlike the first load,
// where the six run side by side.
Task image::start1() {
    for (std::size_t k = 0; k < kGrid.size(); ++k) {
        shop::FormFields fields{{"id", kGrid[k].id}, {"user_id", prefs().getString("userid")}};
        auto reply = co_await ServerRequest(*this, "/product_info", fields);
        if (!reply.reachable) continue;  // no network: this card keeps its marks, the others still come
        auto data = platform::PhotoData1::CreateFromJSON(reply.body);
        if (!data) co_return;  // an unreadable reply ends the sequence
        if (Node* card = gridCard(static_cast<int>(k)))
            applyFavouriteMarks(*card, kGridCard, data->data.is_fave, prefs().getString("login"));
    }
}

Task image::setpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("productinformationtxt")}};
    auto reply = co_await ServerRequest(*this, "/favourite", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    // The marks are read again only once the server confirms with "200".
    if (data && data->status == "200") startall();
}

Task image::delpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("productinformationtxt")}};
    co_await ServerRequest(*this, "/delete_favourites", fields);
    // Runs whatever the reply was: if the server kept the favourite, the marks read back show it
    // again.
    startall();
}

// --- helpers ---

void image::reveal() {
    // Once per scene: later loads of other screens hide the interface for themselves.
    if (revealed_) return;
    revealed_ = true;
    loading_.end();
}

void image::openProduct(const std::string& id) {
    // The product panel's test gets no id, so the pref has to be written first.
    prefs().setString("productinformationtxt", id);
    if (auto* p = f_.script->get<productinfo>()) p->test();
}

void image::bindFavouriteButtons(Node& card, int addPos, int removePos, const std::string& id) {
    Node* add = slot(card, addPos);
    Node* remove = slot(card, removePos);
    // Each handler holds both buttons, because a tap switches the pair: one appears as the other
    // goes.
    onTap(add, [this, id, add, remove] { homeAdd(id, add, remove); });
    onTap(remove, [this, id, add, remove] { homeRemove(id, add, remove); });
}

void image::homeAdd(const std::string& id, Node* add, Node* remove) {
    prefs().setString("productinformationtxt", id);
    const std::string login = prefs().getString("login");
    if (login == "true") {
        // The mark changes at once, before the server has answered. A login value other than
        // "true" or "false" leaves only the pref written.
        showFavourite(add, remove, true);
        startTask("setpopular", setpopular());
    } else if (login == "false") {
        showLoginQuestion(f_.loginQuestion, kLoginForFavourites);
    }
}

void image::homeRemove(const std::string& id, Node* add, Node* remove) {
    prefs().setString("productinformationtxt", id);
    showFavourite(add, remove, false);
    startTask("delpopular", delpopular());
}

Node* image::container(Section s) const {
    switch (s) {
        case Section::Popular: return f_.popularcontianer;
        case Section::MostSelling: return f_.mostsellingcontianer;
        case Section::LastProduct: return f_.lastproductcontianer;
    }
    return f_.popularcontianer;
}

Node* image::gridCard(int k) const {
    // k goes straight in as an index, so it must be 0 to 5; k = 4 gives row 1, column 1. A missing
    // row gives null, which callers check.
    const GridSlot& g = kGrid[static_cast<std::size_t>(k)];
    Node* row = f_.threeghalebcontianer1->child(static_cast<std::size_t>(g.row));
    return row ? row->child(static_cast<std::size_t>(g.column)) : nullptr;
}

platform::widgets::Carousel* image::carousel(Node* n) const {
    // Accepts a null node, so callers pass a field as it is and test only the result.
    return n ? n->get<platform::widgets::Carousel>() : nullptr;
}

}  // namespace shop
