// The tab bar and the AR slide-in menu. Each tab change hides the other tabs' pages,
// paints the icons and leaves the drawer, the category list and the cart panel closed.
#include "cart/click.h"
#include "core/nodes.h"
#include "cart/tab_icons.h"
#include "core/api/catalog.h"
#include "core/api/shell.h"
#include "platform/loop/app_context.h"

namespace shop {

void click::awake() {
    paintTab(homeimage, kTabOrange);
    for (platform::Node* other : {bagimage, accountimage, favoritebtn}) paintTab(other, kTabGrey);
}

void click::hideAccountPickers() { hide({aboutusac, newpassword, stateobj, cityobj}); }

platform::Node* click::accountSubPanel(int k) const {
    if (!upmenuaccount || k < 1) return nullptr;
    platform::Node* panels = upmenuaccount->at("0/0/0");
    return panels ? panels->child(static_cast<std::size_t>(k)) : nullptr;
}

void click::resetAccountSubPanels() {
    show(accountSubPanel(1));
    for (int k = 2; k <= 6; ++k) hide(accountSubPanel(k));
}

void click::closeDrawer() {
    if (auto* drawer = navobj ? navobj->get<DrawerApi>() : nullptr) drawer->Close();
}

void click::emptyCategoryList() {
    if (auto* list = script ? script->get<ProductListApi>() : nullptr) list->deleteall();
}

// A missing cart icon means there is no cart panel to be open.
bool click::cartClosed() const { return !tabIcon(bagimage) || tabIsGrey(bagimage); }

void click::homeclick() {
    hideAccountPickers();
    emptyCategoryList();
    closeDrawer();
    paintTab(favoritebtn, kTabGrey);
    hide({favoriteobj, information, addressac, upmenuaccount, completeinformation, settingac, backupac, myorderobj,
          aboutusac});
    resetAccountSubPanels();
    paintTab(accountimage, kTabGrey);
    show(searchandscroll);
    hide(upmenuar);
    falseBag();
    paintTab(homeimage, kTabOrange);
    hide(products);
}

// The home tab as a category list opens over the home page: the list stays.
void click::homeclick1() {
    hideAccountPickers();
    closeDrawer();
    paintTab(favoritebtn, kTabGrey);
    hide({favoriteobj, information, addressac, upmenuaccount, completeinformation});
    resetAccountSubPanels();
    paintTab(accountimage, kTabGrey);
    show(searchandscroll);
    hide(upmenuar);
    falseBag();
    paintTab(homeimage, kTabOrange);
}

void click::arclick() {
    hideAccountPickers();
    dastearanim();
    emptyCategoryList();
    closeDrawer();
    paintTab(favoritebtn, kTabGrey);
    hide({favoriteobj, information, products, completeinformation, upmenuaccount});
    resetAccountSubPanels();
    paintTab(accountimage, kTabGrey);
    hide({upmenuar, searchandscroll});
    falseBag();
    paintTab(homeimage, kTabGrey);
}

void click::arclickanim() {
    hide(products);
    show(upmenuar);
    if (aranim) aranim->Play("upmenugo");
}

void click::dastearanim() {
    hide(products);
    if (aranim) aranim->Play("upmenuback");
}

void click::accountclick() {
    hideAccountPickers();
    emptyCategoryList();
    // Cart, coupon and invoice requests still in flight belong to the page being left.
    stopAllTasks();
    closeDrawer();
    hide({favoriteobj, information, products, myorderobj, completeinformation, addressac, backupac, settingac,
          upmenuar});
    show(upmenuaccount);
    hide(searchandscroll);
    falseBag();
    hide(names);
    paintTab(homeimage, kTabGrey);
    paintTab(accountimage, kTabOrange);
    paintTab(favoritebtn, kTabGrey);
}

void click::bagImage() {
    hide(upmenubag);
    paintTab(bagimage, kTabGrey);
}

// Back to the cart panel after the address form saved on the way to paying.
void click::backToCheckout() {
    if (baganim)
        if (auto* anim = baganim->get<platform::Animator>()) anim->Play("upmenugo");
    if (bagimage)
        if (auto* icon = bagimage->get<platform::Image>()) icon->setColor(kTabOrange);
    // A new address can mean another postage: the lines wait for the invoice to it.
    writeAddressLine();
    newInvoiceFigures();
    startTask("generate_factor", generate_factor());
}

void click::quit() { app().quit(); }

void click::inapp() { hide({panel, panelexit}); }

void click::closeLoginQuestion() { hide(loginQuestion); }

}  // namespace shop
