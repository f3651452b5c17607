// The favourites tab: the customer's favourite products from the server, each tile
// opening its product or taking it off the list.
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "cart/click.h"
#include "cart/favourite_tile.h"
#include "core/nodes.h"
#include "cart/tab_icons.h"
#include "core/api/catalog.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/store/pref_store.h"

namespace shop {

void click::favoriteclick() {
    hide({aboutusac, newpassword, stateobj, cityobj, upmenubag});
    resetAccountSubPanels();
    paintTab(bagimage, kTabGrey);
    closeDrawer();
    emptyCategoryList();
    // Opening the tab again replaces a load still under way (and any cart request).
    stopAllTasks();

    const std::string login = prefs().getString("login");
    if (!tabIcon(favoritebtn) || tabIsGrey(favoritebtn)) {
        closeDrawer();
        clearFavourites();
        hide({information, products, completeinformation, addressac, backupac, settingac, upmenuar, upmenuaccount,
              searchandscroll, upmenubag});
        paintTab(homeimage, kTabGrey);
        paintTab(bagimage, kTabGrey);
        paintTab(accountimage, kTabGrey);
        paintTab(favoritebtn, kTabOrange);
        show(favoriteobj);
        if (login == "true") {
            hide(element(favoriteobj, 2));
            show(element(favoriteobj, 0));
            startGetpopular();
        } else if (login == "false") {
            // The notice's button opens the account tab; the scene file binds it once.
            hide(notexistfav);
            show(element(favoriteobj, 2));
            hide(element(favoriteobj, 0));
        }
    } else if (login == "true") {
        updatefav();
        hide(information);
    }
}

void click::updatefav() {
    hide({stateobj, cityobj});
    if (!shown(favoriteobj)) return;
    clearFavourites();
    startGetpopular();
}

void click::voiddelpop() { startTask("delpopular", delpopular()); }

void click::voidaddpop() { startTask("addpopular", addpopular()); }

void click::startGetpopular() {
    stopTask("getpopular");
    startTask("getpopular", getpopular());
}

void click::clearFavourites() {
    if (shopcontianer) shopcontianer->destroyChildren();
}

card::Sprite click::SpriteFromTexture2D(const platform::PicturePtr& picture) const {
    return card::SpriteFromTexture2D(picture);
}

platform::Task click::getpopular() {
    loadingScreen().begin();
    shop::FormFields fields{{"user_ID", prefs().getString("userid")}, {"limit", ""}, {"offset ", ""}};
    auto reply = co_await ServerRequest(*this, "/get_favourites", fields);
    if (!reply.reachable) co_return;  // the loading screen stays until the back key
    auto list = platform::PhotoData::CreateFromJSON(reply.body);
    // A broken reply, a refusal or a list with nothing in it all mean: nothing to show.
    if (!list || list->status != "200" || list->data.empty() || !shopcontianer) {
        if (!list) spdlog::warn("favourites reply is not a JSON object");
        loadingScreen().end();
        show(notexistfav);
        co_return;
    }

    std::vector<std::string> tiles;
    for (std::size_t k = 0; k < list->data.size(); ++k) {
        const platform::Data01& record = list->data[k];
        hide(notexistfav);
        platform::Node* tile = scene().instantiate(shopitemprefab, *shopcontianer);
        if (!tile) break;
        // Tiles are found again by name: a removal may shift positions while pictures load.
        tile->setName("favourite" + std::to_string(k));
        tiles.push_back(tile->name());
        fillFavouriteTile(*tile, record);
        const std::string id = record.id, name = tile->name();
        card::onTap(tile, [this, id] { openFavourite(id); });
        card::onTap(card::slot(*tile, kFavouriteCard.removeFavourite),
                       [this, id, name] { removeFavourite(id, name); });
    }
    loadingScreen().end();

    // Every tile's picture is on its way at once; each goes to its own tile, found by name.
    PictureBatch pictures(*this, "getpopular.picture");
    for (std::size_t k = 0; k < tiles.size(); ++k)
        pictures.add(list->data[k].img, shownSize(card::pictureSize(list->data[k].is_big)));
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const platform::Data01& record = list->data[k];
        // A picture that cannot be had leaves the tile's placeholder, not another product's picture.
        platform::PicturePtr picture = SpriteFromTexture2D(co_await pictures.take(k)).picture;
        if (!picture) continue;
        webTexture = picture;
        if (platform::Node* tile = shopcontianer->find(tiles[k])) putFavouritePicture(*tile, webTexture, record.is_big);
    }
}

void click::openFavourite(const std::string& productId) {
    prefs().setString("productinformationtxt", productId);
    if (auto* detail = script ? script->get<ProductPanelApi>() : nullptr) detail->test();
}

void click::removeFavourite(const std::string& productId, const std::string& tileName) {
    prefs().setString("deletepopular", productId);
    startTask("delpopular", delpopular());
    if (platform::Node* tile = shopcontianer ? shopcontianer->find(tileName) : nullptr)
        shopcontianer->destroyChild(*tile);
}

platform::Task click::delpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("deletepopular")}};
    auto reply = co_await ServerRequest(*this, "/delete_favourites", fields);
    if (!reply.reachable) co_return;
    auto result = platform::PhotoData::CreateFromJSON(reply.body);
    if (!result || result->status != "200") co_return;
    if (auto* feed = script ? script->get<HomeFeedApi>() : nullptr) feed->startall();
    if (shopcontianer && shopcontianer->childCount() == 0) show(notexistfav);
}

platform::Task click::addpopular() {
    shop::FormFields fields{{"user_id", prefs().getString("userid")},
                            {"product_id", prefs().getString("deletepopular")}};
    // The reply is not examined: the next list load shows the server's state.
    co_await ServerRequest(*this, "/favourite", fields);
}

// The loading screen stands over the whole interface: the video and the panel it sits on.
LoadingScreen click::loadingScreen() const {
    return {canvas, VideoPlayer ? VideoPlayer->node().parent() : nullptr, VideoPlayer};
}

}  // namespace shop
