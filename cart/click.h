#pragma once
// The main scene's screen controller: the tab bar, the AR slide-in menu, the favourites
// tab, logout and the back key, the cart panel and the checkout.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cart/cart_fields.h"
#include "cart/invoice_lines.h"
#include "core/api/cart.h"
#include "core/loading_screen.h"
#include "core/product_card.h"
#include "core/server_request.h"
#include "platform/loop/task.h"
#include "platform/net/records/data01.h"
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/pictures/picture.h"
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

    // The cart panel (cart_panel.cpp).
    void bagclick() override;
    void bagclose() override;
    void falseBag();
    void startbag();
    void redplusdel();
    void countbagvoid() override;

    // The checkout (checkout.cpp).
    void first_generate_factor();
    void addressSelect();
    void postSelect();
    void mellatSelect();
    void zarrinSelect();
    void Pay();
    void starcode();
    // The cart panel's message: its acknowledge button puts it away.
    void hideCartMessage();
    // The count entry of a row: its done button sends the typed count, cancel puts it away.
    void confirmCountEntry();
    void hideCountEntry();
    platform::Node* checkoutAddressBox() const override { return changeadressobj; }
    void backToCheckout() override;
    void payInvoice(const std::string& fsId, const std::string& pageKey, std::int64_t total) override;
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

    CartFields cart;

private:
    // One row of the cart list as its buttons see it.
    struct CartRow {
        platform::Data01 record;
        std::size_t position = 0;
        int count = 0;                 // as shown
        int shopCount = 0;             // as the shop last confirmed it
        std::int64_t price = 0;        // unit price
        bool sending = false;          // a count update of this row is on its way
        platform::Node* row = nullptr;       // in the cart list
        platform::Node* item = nullptr;      // in the checkout's item list
        bool removed = false;          // no longer in the list
        bool deleted = false;          // taken out of the cart by the customer
    };
    using RowPtr = std::shared_ptr<CartRow>;

    // The subtotal, and the subtotal with tax, in full: their store keys hold 32 bits and
    // a cart can add up to more (the keys then keep the largest amount they can hold).
    std::int64_t subtotal_ = 0;
    std::optional<std::int64_t> withTax_;
    void setSubtotal(std::int64_t toman);

    // Cart list.
    platform::Task getbag();
    platform::Task getbagcount();
    platform::Task reduseorplaustbag(RowPtr r);
    platform::Task deletbag();
    platform::Task falseBagTask();
    void resetToListView();
    void playCart(const char* state);
    void removeRows();
    void addRow(const platform::Data01& record, std::size_t position);
    void setRowCount(const RowPtr& r, int count);
    void sendCount(const RowPtr& r);
    void openCountEntry(const RowPtr& r);
    RowPtr countEntryRow_;
    void plus(const RowPtr& r);
    void minus(const RowPtr& r);
    void remove(const RowPtr& r);
    void showSubtotal();
    void showFilled(bool on);
    void bindCheckoutButtons();
    std::int32_t badgeCount() const;
    void setBadge(std::int64_t pieces);
    void writeBadge(std::int32_t pieces);
    void fitTotalsBlock();
    // A reply that is no shop answer (empty, a web server's error page, cut short): what
    // is shown stays, and the try-again notice says the shop could not be reached.
    void unreadableReply(const char* path);
    void showCartMessage(const char* text);

    // Checkout: the figures of the newest invoice reply, drawn on every line.
    std::optional<Invoice> invoice_;
    std::uint64_t invoiceAsked_ = 0;    // invoice requests sent
    std::uint64_t invoiceFloor_ = 0;    // replies to requests numbered below this are dropped
    std::uint64_t invoiceDrawn_ = 0;    // the request whose reply the lines show
    std::int64_t freeFrom_ = 0;         // the subtotal from which shipping is free; 0 unknown
    // Replies to invoice requests sent before now no longer count (the cart or the coupon changed).
    void newInvoiceFigures();
    bool takeInvoice(std::uint64_t request, const platform::Data01& record);
    void drawInvoice();
    void showFreeShippingHint();
    platform::Task firstGenerateFactor();
    platform::Task generate_factor();
    platform::Task finall_generate_factor();
    platform::Task get_tax_and_price();
    platform::Task claculatecoe();
    void continueCheckout();
    void writeAddressLine();
    void addressButton();
    void backToList();
    void couponButton();
    void resetCoupon();
    void toggleDeliveryMark(platform::Node* which, platform::Node* block, std::size_t firstError);
    void clearMarksAndErrors();
    void setLine(int element, const std::string& text);
    shop::FormFields invoiceFields(bool tellIsMobile, bool withCoupon);
    platform::Node* mark(const char* which) const;
    void openBankPages(const std::string& invoice, const std::string& page, std::int64_t total);
    // The in-app gateway's page of an invoice (`page`: its id and key): the payment
    // client's purchase when it is ready, else the page itself in the browser.
    void openZarinpalPage(const std::string& invoice, const std::string& page, std::int64_t total);
    void scrollCheckoutTo(platform::Node* block);

    std::vector<RowPtr> rows_;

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
