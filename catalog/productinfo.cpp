/*
 * Runs the product detail panel: it requests the product whose id is stored under
 * "productinformationtxt", fills the panel, and sends comments and favourite changes to the
 * server. Opening stops the running tasks, clears the panel and starts three new ones: the product
 * record, its comments and a network check two seconds later. That check may open the panel again,
 * up to a limit counted in `failedChecks_`, which a product reply resets. The tasks read the id
 * from the preferences, not from a parameter, so it must be stored before the panel is opened.
 */
#include "catalog/productinfo.h"

#include <spdlog/spdlog.h>

#include "core/api/ar.h"
#include "core/api/shell.h"
#include "catalog/comment_text.h"
#include "catalog/image.h"
#include "core/list_entry.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "catalog/product_texts.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"
#include "platform/util/utf8.h"
#include "platform/widgets/carousel.h"

namespace shop {

using platform::Node;
using platform::Task;
using namespace catalog;
using namespace card;

namespace {
const char* const kLoginForComment = "برای افزودن نظر،ابتدا باید وارد حساب کاربری شوید.";
const char* const kLoginForFavouritesHere = "برای افزودن محصول به علاقه مندی ها،ابتدا باید وارد حساب کاربری شوید.";

// A null node and a node without a text are both skipped, which lets callers pass the result of
// `child()` or `instantiate()` unchecked.
void setLine(Node* n, const std::string& text) {
    if (!n) return;
    if (auto* t = n->getInChildren<platform::Text>()) t->set(text);
}
}  // namespace

void productinfoFields::bind(platform::Binder& b) {
    using platform::Binder;
    b.field("informationobjext", informationobjext);
    b.field("maincontianer", maincontianer);
    b.field("productname", productname);
    b.field("mainbg", mainbg);
    b.field("buyobj", buyobj);
    b.field("sss", sss);
    b.field("slidecontianer", slidecontianer);
    b.field("pagintion", pagintion);
    b.field("shopcontianer", shopcontianer);
    b.field("cmcontianer", cmcontianer);
    b.field("cmcontianermore", cmcontianermore);
    b.field("informationcm", informationcm);
    b.field("sendcmtxt", sendcmtxt);
    b.field("panelconfirm", panelconfirm);
    b.field("panelbroken", panelbroken);
    b.field("loginQuestion", loginQuestion);
    b.field("arcoreobj", arcoreobj);
    // The four Optional fields are tested for null wherever they are used below; a new use has to
    // do the same.
    b.field("progressBar", progressBar, Binder::Optional);
    b.field("upmebag", upmebag, Binder::Optional);
    b.field("aboutproduct", aboutproduct, Binder::Optional);
    b.field("producttedad", producttedad, Binder::Optional);
    b.field("canvas", canvas);
    b.field("loading", loading);
    b.field("VideoPlayer", VideoPlayer);
    b.field("script", script);
    b.value("slideitemprefab", slideitemprefab);
    b.value("toggle", toggle);
    b.value("shopitemprefab", shopitemprefab);
    b.value("cmitemprefab", cmitemprefab);
    b.value("admincmitemprefab", admincmitemprefab);
    b.value("dot", dot);
}

void productinfo::bind(platform::Binder& b) {
    // The screen files bind the fields ("binds"); this declares them.
    f_.bind(b);
    b.action("test", [this] { test(); });
    b.action("poster", [this] { poster(); });
    b.action("stopall", [this] { stopall(); });
    b.action("stopcortain", [this] { stopcortain(); });
    b.action("tr", [this] { tr(); });
    b.action("sendcmclick", [this] { sendcmclick(); });
    b.action("getcommentvoid", [this] { getcommentvoid(); });
    b.action("closecomments", [this] { closecomments(); });
    b.action("closenotices", [this] { closenotices(); });
}

void productinfo::awake() {
    loading_ = {f_.canvas, f_.loading, f_.VideoPlayer};
    move = f_.maincontianer->rect.anchoredPosition;  // the rest position the scene gives
    // Bound once for the scene's life, so a tap runs its action once however many
    // products were opened.
    onTap(addButton(), [this] { addFavourite(); });
    onTap(removeButton(), [this] { removeFavourite(); });
}

void productinfo::start() {
    // The flag reopens the stored product once: `info()` writes 0 back, so a later start does
    // nothing here unless the flag has been set again.
    if (prefs().getInt("arcoreint") == 1) {
        if (auto* ar = f_.script->get<ArAssetsApi>()) ar->CleanCache();
        test();
    }
}

// --- opening ---

void productinfo::test() { open(false); }

// `timecal()` passes true to keep the count of failed checks across its own reopenings. An opening
// by the user passes false and starts again from zero.
void productinfo::open(bool fromCheck) {
    if (!fromCheck) failedChecks_ = 0;
    // Comes first so that a reply still on its way for the previous product cannot fill the panel
    // after it has been cleared.
    stopAllTasks();
    // The tasks are already stopped here; what this adds is the return to the first slide, done
    // while the old slides still exist, since `info()` destroys them.
    stopcortain();
    resetPanel();
    if (f_.productname) f_.productname->set("");
    // These rows are the code, piece count, dimensions and kind in `attributeLines`. The other
    // rows keep their earlier text until `fill()` rewrites them.
    for (int line : {0, 1, 2, 5}) setLine(f_.mainbg->child(static_cast<std::size_t>(line)), "");
    setLine(f_.buyobj->child(0), "");
    setLine(f_.buyobj->child(1), "");
    // The names are what `stopcortain()` and `giveUp()` pass to `stopTask`, so a task renamed here
    // must be renamed there too.
    startTask("timecal", timecal());
    startTask("info", info());
    startTask("getcomment", getcomment(false));
}

// Opens one fixed product, storing its id before the tasks that read it are started. Unlike
// `open()` it starts no `timecal`, so no later check reopens the panel.
void productinfo::poster() {
    prefs().setString("productinformationtxt", "191");
    resetPanel();
    if (f_.productname) f_.productname->set("");
    if (f_.producttedad) f_.producttedad->set("");
    if (f_.aboutproduct) f_.aboutproduct->set("");
    f_.sendcmtxt->setText("");
    startTask("info", info());
    startTask("getcomment", getcomment(false));
}

void productinfo::resetPanel() {
    // Only x comes from the rest position saved in `awake()`; y goes to 0 whatever the scene gave.
    f_.maincontianer->rect.anchoredPosition = {move.x, 0};
    // The content's scroll view starts from the top again.
    if (Node* view = f_.maincontianer->parent())
        if (auto* scroll = view->get<platform::ScrollView>()) scroll->offset = {}, scroll->velocity = {};
    f_.maincontianer->markDirty();
    f_.informationobjext->setActive(true);
    // `info()` and `getcomment()` only append to these two containers, so without clearing them a
    // second opening would list both products' tiles and comments. The slides are cleared in
    // `info()` instead.
    f_.shopcontianer->destroyChildren();
    f_.cmcontianer->destroyChildren();
}

void productinfo::stopcortain() {
    stopTask("info");
    stopTask("timecal");
    // Skips the jump while the carousel has no slide to go to.
    if (f_.slidecontianer->childCount() >= 1) firstSlide();
}

void productinfo::firstSlide() {
    if (auto* c = f_.sss->get<platform::widgets::Carousel>()) c->jumpTo(0);
}

void productinfo::tr() {
    f_.sendcmtxt->focus();
}

void productinfo::sendcmclick() {
    const std::string login = prefs().getString("login");
    // The stored text must be exactly "true" or "false"; with any other value, such as an empty
    // one, the tap does nothing.
    if (login == "true") startTask("sendcomment", sendcomment());
    else if (login == "false") showLoginQuestion(f_.loginQuestion, kLoginForComment);
}

void productinfo::getcommentvoid() {
    f_.informationcm->setActive(true);
    f_.cmcontianermore->destroyChildren();
    // Sends the same request as the panel's own comment list but under another task name, so the
    // two can be started and stopped apart.
    startTask("getcommentmore", getcomment(true));
}

void productinfo::closecomments() {
    f_.informationcm->setActive(false);
}

void productinfo::closenotices() {
    f_.panelconfirm->setActive(false);
    f_.panelbroken->setActive(false);
}

// --- the product ---

Task productinfo::info() {
    // Hidden until the new record is in, so the previous product's AR button cannot be tapped
    // during loading.
    f_.arcoreobj->setActive(false);
    prefs().setInt("arcoreint", 0);
    f_.slidecontianer->destroyChildren();
    f_.pagintion->destroyChildren();
    f_.sendcmtxt->setText("");
    if (f_.upmebag) f_.upmebag->setActive(false);
    loading_.begin();

    shop::FormFields fields{{"id", prefs().getString("productinformationtxt")}, {"user_id", prefs().getString("userid")}};
    auto reply = co_await ServerRequest(*this, "/product_info", fields);
    if (!reply.reachable) {
        loading_.end();
        // This also drops a `timecal` that is still waiting, so a request that fails within the
        // two seconds is not followed by an automatic reopening. The "info" it stops is this very
        // task, which has only the notice left to do.
        stopcortain();
        refreshNotice();
        co_return;
    }
    // Ends before the body is parsed, so the early returns for an unreadable reply or an empty
    // record leave no loading screen up. Reaching the server is enough to reset the count,
    // whatever the body holds.
    loading_.end();
    failedChecks_ = 0;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) co_return;
    const platform::Data01 product = data->data;
    if (product.name.empty() && product.pro_indentiy_Code.empty() && product.img_gallery1.empty()) co_return;  // no record
    fill(product);

    // Related tiles, each bound to its entry.
    index = 0;
    // The mark ties a tile to its index in `mortabet1`, so after the waits below a picture is
    // placed by looking up that mark, and a tile that is gone is simply not found.
    const ListEntries tiles;
    for (std::size_t k = 0; k < product.mortabet1.size(); ++k) {
        const auto& entry = product.mortabet1[k];
        Node* tile = scene().instantiate(f_.shopitemprefab, *f_.shopcontianer);
        if (!tile) break;
        tiles.mark(*tile, k);
        setText(tile->child(1), entry.name);
        // The tap handler outlives this coroutine and its `product`, so it captures its own copy
        // of the id.
        const std::string id = entry.id;
        onTap(tile, [this, id] { openRelated(id); });
        ++index;
    }

    // Gallery: one dot and one slide per picture. The gallery's pictures and then the
    // related tiles' are all asked for at once; each lands on the slide or tile made for it.
    auto* gallery = f_.sss->get<platform::widgets::Carousel>();
    const auto& urls = product.img_gallery1;
    const ListEntries slides;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        scene().instantiate(f_.toggle, *f_.pagintion);
        if (Node* slide = gallery ? gallery->addPanel(f_.slideitemprefab, static_cast<int>(i)) : nullptr)
            slides.mark(*slide, i);
    }
    PictureBatch galleryPictures(*this, "info.picture");
    // Pictures are requested only if there is exactly one slide per url. With 4 urls and no
    // carousel the count is 0, nothing is queued, and the loop that takes the pictures makes no
    // rounds.
    const bool galleryDue = f_.slidecontianer->childCount() == urls.size();
    if (galleryDue)
        for (const auto& url : urls) galleryPictures.add(url, shownSize(f_.sss));
    PictureBatch relatedPictures(*this, "info.picture");
    // The same test for the tiles: if one could not be created, the loop above stopped early, the
    // counts differ and no related picture is requested.
    const bool relatedDue = f_.shopcontianer->childCount() == product.mortabet1.size();
    if (relatedDue)
        for (const auto& entry : product.mortabet1) relatedPictures.add(entry.img, shownSize(pictureSize(entry.is_big)));

    for (std::size_t i = 0; i < galleryPictures.size(); ++i) {
        platform::PicturePtr fresh = co_await galleryPictures.take(i);
        // A download that gave nothing leaves the last good picture in `webTexture`.
        if (fresh) webTexture = fresh;
        if (Node* slide = slides.find(*f_.slidecontianer, i)) putPicture(slide->child(0) ? slide->child(0) : slide, fresh);
    }

    // AR: only with a real link and a phone that can run it. The link's length counts
    // characters as the phone's strings do (UTF-16 code units), not bytes.
    if (platform::utf8::utf16Length(product.ar_link) > 1 && prefs().getInt("unsupport") == 1) {
        prefs().setString("arcoreurl", product.ar_link);
        f_.arcoreobj->setActive(true);
        if (f_.progressBar) f_.progressBar->setActive(false);
    } else {
        f_.arcoreobj->setActive(false);
    }

    for (std::size_t k = 0; k < relatedPictures.size(); ++k) {
        platform::PicturePtr fresh = co_await relatedPictures.take(k);
        if (fresh) webTexture = fresh;
        Node* tile = tiles.find(*f_.shopcontianer, k);
        if (!tile) continue;
        putPicture(tile->child(0), fresh);
        sizePicture(tile->child(0), product.mortabet1[k].is_big);
    }
}

void productinfo::fill(const platform::Data01& product) {
    if (f_.productname) f_.productname->set(product.name);
    const auto lines = attributeLines(product);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Node* line = f_.mainbg->child(i);
        if (!line) continue;
        setLine(line, lines[i].text);
        // Set both ways, so a row hidden for a product without a city comes back for the next one
        // that has it.
        line->setActive(lines[i].shown);
    }
    setLine(f_.buyobj->child(0), buyTitle(app().settings().get("productKindTitle"), product));
    setLine(f_.buyobj->child(1), buyPrice(product));
    applyFavouriteMarks(addButton(), removeButton(), product.is_fave, prefs().getString("login"));
    // The related heading shows only when there is something under it.
    if (Node* heading = f_.informationobjext->at("0/0/0/2")) heading->setActive(!product.mortabet1.empty());
}

// Makes a single check per opening; repetition comes from `open()` starting the task anew. It ends
// quietly if the network is up, or if slides are already there and nothing is loading.
Task productinfo::timecal() {
    co_await platform::seconds(2);
    if (app().network().reachable()) co_return;
    refreshNotice();
    if (f_.slidecontianer->childCount() != 0 && !loading_.playing()) co_return;
    // The count goes up before the comparison. With a limit of 3, the first and second failed
    // checks reopen the panel and the third gives up, so there are two automatic reopenings.
    if (++failedChecks_ >= kGiveUpAfter) {
        giveUp();
        co_return;
    }
    open(true);  // stops this task too; it ends right here
}

void productinfo::giveUp() {
    spdlog::info("product {}: no network after {} checks; reloading stopped",
                 prefs().getString("productinformationtxt"), failedChecks_);
    stopTask("info");
    stopTask("timecal");
    f_.panelbroken->setActive(true);
    // `info()` has been stopped and can no longer reach its own `end()` call, so the loading
    // screen has to be closed here.
    loading_.end();
}

// --- comments ---

Task productinfo::getcomment(bool allComments) {
    shop::FormFields fields{{"id", prefs().getString("productinformationtxt")}, {"limit", ""}, {"offset", ""}};
    auto reply = co_await ServerRequest(*this, "/get_cm", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    Node& list = allComments ? *f_.cmcontianermore : *f_.cmcontianer;
    for (const auto& record : data->data) addComment(list, record);
}

// Adds two or three children per record: the comment, a reply if `admin_cm` has text, and a
// closing `dot`. A child's position therefore does not give the record's index.
void productinfo::addComment(Node& list, const platform::Data01& record) {
    if (Node* c = scene().instantiate(f_.cmitemprefab, list))
        setLine(c, commentLine(record.name, record.text));
    if (!record.admin_cm.empty())
        if (Node* r = scene().instantiate(f_.admincmitemprefab, list)) {
            const std::string label = app().settings().get("adminReplyLabel");
            setLine(r, replyLine(label, record.admin_cm));
        }
    scene().instantiate(f_.dot, list);
}

Task productinfo::sendcomment() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"id", prefs().getString("productinformationtxt")},
                            {"txt", f_.sendcmtxt->text}};
    auto reply = co_await ServerRequest(*this, "/set_cm", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    // Reached only when the server reports "200"; after a failure the typed text stays in the
    // field and can be sent again.
    f_.panelconfirm->setActive(true);
    f_.sendcmtxt->setText("");
}

// --- favourites and related products ---

void productinfo::addFavourite() {
    const std::string login = prefs().getString("login");
    if (login == "true") {
        startTask("setpopular", setpopular());
        // The buttons change at once, without waiting for the reply; the reply only decides
        // whether the home screen is refreshed.
        showFavourite(addButton(), removeButton(), true);
    } else if (login == "false") {
        showLoginQuestion(f_.loginQuestion, kLoginForFavouritesHere);
    }
}

void productinfo::removeFavourite() {
    startTask("setunpopular", setunpopular());
    showFavourite(addButton(), removeButton(), false);
}

Task productinfo::setpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("productinformationtxt")}};
    auto reply = co_await ServerRequest(*this, "/favourite", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    // The home cards re-read their marks only once the server has confirmed the change; asking
    // sooner could bring back the old state.
    if (data && data->status == "200") callStartall();
}

Task productinfo::setunpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("productinformationtxt")}};
    auto reply = co_await ServerRequest(*this, "/delete_favourites", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (data && data->status == "200") callStartall();
}

void productinfo::openRelated(const std::string& id) {
    firstSlide();
    // Must come before `test()`, whose tasks read the id from here. `id` refers to the string held
    // by the tapped tile's handler, and `test()` destroys that tile, so it must not be used
    // afterwards.
    prefs().setString("productinformationtxt", id);
    f_.informationobjext->setActive(true);
    test();
}

void productinfo::callStartall() {
    if (auto* home = f_.script->get<image>()) home->startall();
}

void productinfo::refreshNotice() {
    if (auto* notice = f_.script->get<NoConnectionApi>()) notice->OnRefreshCallback();
}

// The buttons are found by position under the node that also carries the carousel, so moving or
// inserting children there changes which nodes `awake()` binds the taps to.
Node* productinfo::addButton() const { return f_.sss->child(5); }
Node* productinfo::removeButton() const { return f_.sss->child(6); }

}  // namespace shop
