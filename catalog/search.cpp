#include "catalog/search.h"

#include "catalog/list_card_layout.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "catalog/productinfo.h"
#include "catalog/search_state.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"
#include "platform/util/utf8.h"

namespace shop {

using platform::Node;
using platform::Task;
using namespace catalog;
using namespace card;

// These strings are the keys a screen file binds by, so renaming one here means changing the
// screens too.
void searchFields::bind(platform::Binder& b) {
    b.field("searchobj", searchobj);
    b.field("mainsearchinput", mainsearchinput);
    b.field("shopcontianer", shopcontianer);
    b.field("notobj", notobj);
    b.field("searchcontianer", searchcontianer);
    b.field("categotis", categotis);
    b.field("script", script);
    b.value("suggestion", suggestion);
    b.value("resultcard", resultcard);
}

void search::bind(platform::Binder& b) {
    // The screen files bind the fields ("binds"); this declares them.
    f_.bind(b);
    b.action("searchbtn", [this] { searchbtn(); });
    b.action("searchclose", [this] { searchclose(); });
    b.action("setbool", [this] { setbool(); });
}

void search::awake() {
    // The keyboard's Done lists the full results.
    f_.mainsearchinput->onSubmit.push_back([this](const std::string&) { setbool(); });
}

void search::update() {
    // Counted in UTF-16 units, not bytes, because the trigger works on parity: "کیت" is 3 units
    // but 6 bytes in UTF-8.
    const auto length = platform::utf8::utf16Length(f_.mainsearchinput->text);
    switch (trigger_.onFrame(length)) {
        case SearchTrigger::Step::Clear:
            // Every frame while the field is empty: touch the list only when it has entries,
            // or each frame would count as a change and be drawn again.
            if (f_.shopcontianer->childCount() != 0) f_.shopcontianer->destroyChildren();
            break;
        case SearchTrigger::Step::Search:
            // Stopping comes before emptying the list, so a reply to the previous text cannot add
            // its entries to the new list. It also ends a searchshow() still under way.
            stopAllTasks();
            f_.shopcontianer->destroyChildren();
            startTask("searchtxt", searchtxt());
            break;
        case SearchTrigger::Step::Nothing: break;
    }
}

void search::searchbtn() {
    f_.searchobj->setActive(true);
    f_.mainsearchinput->focus();
}

void search::searchclose() {
    f_.mainsearchinput->blur();
    f_.searchobj->setActive(false);
}

void search::setbool() {
    f_.mainsearchinput->blur();
    f_.searchobj->setActive(false);
    // Done again before the results came: the newer search replaces the one under way,
    // which would otherwise add its cards to the same list.
    stopTask("searchshow");
    startTask("searchshow", searchshow());
}

Task search::searchtxt() {
    // Hidden until the last entry is made, so the list appears in one go. The early returns below
    // leave it hidden.
    f_.shopcontianer->setActive(false);
    shop::FormFields fields{{"txt", f_.mainsearchinput->text}, {"limit", ""}, {"offset", ""}};
    auto reply = co_await ServerRequest(*this, "/search", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    if (!data) co_return;
    index = 0;
    // The status is text inside the reply body, apart from whether the server was reached. Any
    // value but "200" shows notobj and makes no entries.
    if (data->status != "200") {
        f_.notobj->setActive(true);
        co_return;
    }
    f_.notobj->setActive(false);
    for (const auto& record : data->data) {
        Node* entry = scene().instantiate(f_.suggestion, *f_.shopcontianer);
        if (!entry) break;
        setText(entry->child(0), record.name);
        // The tap handler runs long after this task and its `data` are gone, so it captures its
        // own copy of the id.
        const std::string id = record.id;
        onTap(entry, [this, id] { openProduct(id, true); });
        // With 3 records the list stays hidden at 1 and 2 children and shows at 3. This count
        // relies on the container having been emptied before the task started.
        if (f_.shopcontianer->childCount() == data->data.size()) f_.shopcontianer->setActive(true);
        ++index;
    }
}

Task search::searchshow() {
    // Old results go before the request is sent, so an unreachable server leaves an empty grid and
    // not the results of another text.
    f_.searchcontianer->destroyChildren();
    f_.categotis->setActive(true);
    f_.shopcontianer->destroyChildren();
    shop::FormFields fields{{"txt", f_.mainsearchinput->text}, {"limit", ""}, {"offset", ""}};
    auto reply = co_await ServerRequest(*this, "/search", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    if (!data) co_return;
    index = 0;
    // Every result's picture is on its way at once, decoded to cover either cell shape of
    // the grid; the cards are still made in reply order, each once its own picture is in.
    PictureBatch pictures(*this, "searchshow.picture");
    // All pictures are added before the first is taken, or the downloads would run one after
    // another. The order of adding makes picture k belong to record k.
    for (const auto& record : data->data) pictures.add(record.img, shownSize(kAnyListPicture));
    for (std::size_t k = 0; k < data->data.size(); ++k) {
        const platform::Data01 record = data->data[k];
        platform::PicturePtr fresh = co_await pictures.take(k);
        // webTexture keeps the last picture that arrived, but the card gets `fresh` even when it
        // is null, so a failed download never shows another product's picture.
        if (fresh) webTexture = fresh;
        Node* card = scene().instantiate(f_.resultcard, *f_.searchcontianer);
        // Leaving here destroys `pictures`, which stops the downloads still running.
        if (!card) co_return;
        // The results share the list's grid: the card follows the grid's current cell shape.
        if (auto* grid = f_.searchcontianer->get<platform::GridLayout>())
            arrangeListCard(*card, grid->cellSize.x > grid->cellSize.y);
        putPicture(slot(*card, kSearchCard.picture), fresh);
        fillNameAndPrice(*card, kSearchCard, record);
        const std::string id = record.id;
        onTap(card, [this, id] { openProduct(id, false); });
        ++index;
    }
}

// A suggestion is tapped with the search box still open, so that path closes it here; for a full
// result setbool() has already done so.
void search::openProduct(const std::string& id, bool fromSuggestion) {
    if (fromSuggestion) {
        app().state().get<SearchState>().searchbool = true;
        f_.mainsearchinput->blur();
        f_.searchobj->setActive(false);
    }
    // Must precede test(), which takes the id from this preference.
    prefs().setString("productinformationtxt", id);
    if (auto* p = f_.script->get<productinfo>()) p->test();
}

}  // namespace shop
