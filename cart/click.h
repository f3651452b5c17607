#pragma once
// The main scene's screen controller: the tab bar, the AR slide-in menu, the favourites
// tab, logout and the back key. The cart panel and the checkout live in the same class;
// until they are built their operations are logging stand-ins (cart_stand_ins.cpp).
#include <string>

#include "core/api/cart.h"
#include "core/loading_screen.h"
#include "core/product_card.h"
#include "platform/loop/task.h"
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/picture.h"
#include "platform/scene/ui.h"

namespace shop {

class click : public platform::Behaviour, public CartApi {
public:
    void bind(platform::Binder& b) override;
    void awake() override;   // paints the tab bar: home is the current tab
    void update() override;  // the back key

    // Tabs (tabs.cpp).
    void homeclick();
    void homeclick1() override;
    void arclick();
    void arclickanim();
    void dastearanim();
    void accountclick();
    void bagImage();
    void quit();
    void inapp();  // the exit questions' stay button
    void closeLoginQuestion();  // the login question's buttons put it away

    // Favourites (favourites.cpp).
    void favoriteclick();
    void updatefav();
    void voiddelpop();
    void voidaddpop();
    // A downloaded picture as a tile shows it.
    card::Sprite SpriteFromTexture2D(const platform::PicturePtr& picture) const;

    // Logout (logout.cpp).
    void logout();

    // The cart panel and checkout: stand-ins until they are built.
    void bagclick() override;
    void bagclose();
    void falseBag();
    void countbagvoid() override;
    void first_generate_factor();
    platform::Node* checkoutAddressBox() const override { return changeadressobj; }
    void backToCheckout() override;
    bool cartPanelOpen() const override { return !cartClosed(); }

    // The interface objects the scene file binds.
    platform::Node* canvas = nullptr;
    platform::VideoPlayer* VideoPlayer = nullptr;
    platform::Node* script = nullptr;
    platform::Node* navobj = nullptr;
    platform::Node* searchandscroll = nullptr;
    platform::Node* products = nullptr;
    platform::Node* information = nullptr;
    platform::Node* informationcm = nullptr;
    platform::Node* searchobj = nullptr;
    platform::Node* favoriteobj = nullptr;
    platform::Node* notexistfav = nullptr;
    platform::Node* shopcontianer = nullptr;
    std::string shopitemprefab;
    platform::Node* upmenuaccount = nullptr;
    platform::Node* completeinformation = nullptr;
    platform::Node* settingac = nullptr;
    platform::Node* addressac = nullptr;
    platform::Node* backupac = nullptr;
    platform::Node* myorderobj = nullptr;
    platform::Node* aboutusac = nullptr;
    platform::Node* newpassword = nullptr;
    platform::Node* stateobj = nullptr;
    platform::Node* cityobj = nullptr;
    platform::Node* panelconfirmedit = nullptr;
    platform::Node* mainname = nullptr;
    platform::Node* names = nullptr;
    platform::Node* upmenuar = nullptr;
    platform::Animator* aranim = nullptr;
    platform::Node* upmenubag = nullptr;
    platform::Node* countbagint = nullptr;
    platform::Node* panel = nullptr;
    platform::Node* panelexit = nullptr;
    platform::Node* loginQuestion = nullptr;
    // Tab icons: nodes holding the icon image (siblings program against these).
    platform::Node* homeimage = nullptr;
    platform::Node* bagimage = nullptr;
    platform::Node* accountimage = nullptr;
    platform::Node* favoritebtn = nullptr;
    // Checkout objects that the address form reaches.
    platform::Node* changeadressobj = nullptr;
    platform::Node* baganim = nullptr;

    // The most recently downloaded picture.
    platform::PicturePtr webTexture;

private:
    // Shared steps of the tab changes.
    void hideAccountPickers();  // aboutusac, newpassword, stateobj, cityobj
    void resetAccountSubPanels();
    void closeDrawer();
    void emptyCategoryList();
    // Account sub-panel k (1 to 6), or null while the account page lacks it.
    platform::Node* accountSubPanel(int k) const;
    bool cartClosed() const;

    // Back key (back_key.cpp).
    void backKey();
    void backFromAccountMenu();
    void backFromAccountSubPanels();

    // Favourites list.
    platform::Task getpopular();
    platform::Task delpopular();
    platform::Task addpopular();
    void startGetpopular();
    void clearFavourites();
    void openFavourite(const std::string& productId);
    void removeFavourite(const std::string& productId, const std::string& tileName);
    // The loading video over the whole interface.
    LoadingScreen loadingScreen() const;
    bool loadingShown() const { return loadingScreen().up(); }
};

}  // namespace shop
