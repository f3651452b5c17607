// The phone's back key on the main scene: one ordered list of tests, each made on the
// state the earlier ones left, so one press steps back exactly one level.
#include "core/api/account.h"
#include "core/api/catalog.h"
#include "cart/click.h"
#include "core/nodes.h"
#include "platform/loop/app_context.h"

namespace shop {

void click::update() {
    if (app().input().backPressed) backKey();
}

void click::backKey() {
    // A loading screen that a step of this very press starts (the favourites reload) is
    // not one the customer is backing out of.
    const bool wasLoading = loadingShown();

    if (shown(panel)) {
        hide(panel);
    } else if (shown(searchandscroll) && !shown(information) && !shown(products) && !shown(loginQuestion) &&
               !shown(upmenuaccount) && !shown(searchobj) && cartClosed()) {
        show(panel);
    }

    if (shown(information)) {
        updatefav();
        if (!shown(loginQuestion) && !shown(searchobj) && !shown(informationcm) && cartClosed()) hide(information);
        if (shown(informationcm)) hide(informationcm);
        if (shown(loginQuestion)) hide(loginQuestion);
        if (shown(searchobj)) hide(searchobj);
    }

    if (shown(products)) {
        if (!shown(loginQuestion) && !shown(searchobj)) hide(products);
        if (shown(loginQuestion)) hide(loginQuestion);
        if (shown(searchobj)) hide(searchobj);
    }

    if (shown(upmenuaccount)) backFromAccountMenu();
    backFromAccountSubPanels();

    if (shown(favoriteobj) && cartClosed()) {
        if (shown(searchobj)) hide(searchobj);
        else homeclick();
    }

    if (shown(searchobj) && !shown(information) && !shown(products) && !shown(favoriteobj)) hide(searchobj);

    if (wasLoading && loadingShown()) {
        if (auto* detail = script ? script->get<ProductPanelApi>() : nullptr) detail->stopcortain();
        homeclick();
        loadingScreen().end();
    }

    if (shown(loginQuestion)) hide(loginQuestion);

    if (!cartClosed()) bagclick();
}

void click::backFromAccountMenu() {
    if (shown(element(upmenuaccount, 1)) && !shown(completeinformation) && !shown(addressac) && !shown(aboutusac) &&
        !shown(newpassword) && cartClosed()) {
        if (shown(panelexit)) hide(panelexit);
        else homeclick();
    }
    if (shown(completeinformation) && cartClosed()) hide({panelconfirmedit, completeinformation, mainname});
    if (shown(addressac) && cartClosed()) hide({panelconfirmedit, addressac, mainname});
    if (shown(aboutusac) && cartClosed()) hide({aboutusac, mainname});
    if (shown(newpassword) && cartClosed()) hide({newpassword, mainname});
}

void click::backFromAccountSubPanels() {
    auto sub = [this](int k) { return accountSubPanel(k); };
    auto stepBack = [&](int from, int to) {
        if (shown(sub(from)) && cartClosed()) {
            hide(sub(from));
            show(sub(to));
        }
    };
    if (shown(element(upmenuaccount, 0)) && shown(sub(1)) && cartClosed()) homeclick();
    stepBack(2, 1);
    stepBack(3, 1);
    // The code panel is shared: registration came from panel 3, recovery from panel 2.
    if (shown(sub(4)) && cartClosed()) {
        auto* flow = script ? script->get<AccountApi>() : nullptr;
        if (flow && flow->codePanelFromRegistration()) {
            hide(sub(4));
            show(sub(3));
        }
        if (flow && flow->codePanelFromRecovery()) {
            hide(sub(4));
            show(sub(2));
        }
    }
    stepBack(5, 2);
    stepBack(6, 3);
}

}  // namespace shop
