// What the scene file wires to `click`: its interface objects and the actions its
// buttons name.
#include "cart/click.h"

namespace shop {

// The quoted names are the keys the scene file uses, so renaming a member need not touch its key,
// while changing a key needs the same change in the scene file.
void click::bind(platform::Binder& b) {
    using platform::Binder;
    b.field("canvas", canvas);
    // loadingScreen() takes the parent of this player's node as its panel, so the player's place
    // in the scene matters.
    b.field("VideoPlayer", VideoPlayer);
    b.field("script", script);
    b.field("navobj", navobj);
    b.field("searchandscroll", searchandscroll);
    b.field("products", products);
    b.field("information", information);
    b.field("informationcm", informationcm);
    b.field("searchobj", searchobj);
    // Children are reached by position: favoriteclick() shows child 0 to a logged-in customer and
    // child 2 to one who is not, so their order must hold.
    b.field("favoriteobj", favoriteobj);
    b.field("notexistfav", notexistfav);
    // clearFavourites() destroys all children of this node before a reload, so nothing permanent
    // may sit under it.
    b.field("shopcontianer", shopcontianer);
    b.value("shopitemprefab", shopitemprefab, Binder::Required);
    b.field("upmenuaccount", upmenuaccount);
    b.field("completeinformation", completeinformation);
    b.field("settingac", settingac);
    b.field("addressac", addressac);
    b.field("backupac", backupac);
    b.field("myorderobj", myorderobj);
    b.field("aboutusac", aboutusac);
    b.field("newpassword", newpassword);
    b.field("stateobj", stateobj);
    b.field("cityobj", cityobj);
    b.field("panelconfirmedit", panelconfirmedit);
    b.field("mainname", mainname);
    b.field("names", names);
    b.field("upmenuar", upmenuar);
    b.field("aranim", aranim);
    b.field("upmenubag", upmenubag);
    b.field("baganim", baganim);
    b.field("countbagint", countbagint);
    b.field("panel", panel);
    b.field("panelexit", panelexit);
    b.field("loginQuestion", loginQuestion);
    b.field("homeimage", homeimage);
    b.field("bagimage", bagimage);
    b.field("accountimage", accountimage);
    // The icon's colour doubles as state: favoriteclick() opens the tab when the icon is grey or
    // absent, and otherwise only refreshes a logged-in customer's list.
    b.field("favoritebtn", favoritebtn);
    b.field("changeadressobj", changeadressobj);
    cart.bind(b);

    // Actions take no arguments, so handlers work from members and the store. The lambdas capture
    // a raw this, which must outlive their last call.
    b.action("homeclick", [this] { homeclick(); });
    b.action("homeclick1", [this] { homeclick1(); });
    b.action("arclick", [this] { arclick(); });
    b.action("arclickanim", [this] { arclickanim(); });
    b.action("dastearanim", [this] { dastearanim(); });
    b.action("accountclick", [this] { accountclick(); });
    b.action("favoriteclick", [this] { favoriteclick(); });
    b.action("updatefav", [this] { updatefav(); });
    b.action("bagImage", [this] { bagImage(); });
    b.action("quit", [this] { quit(); });
    b.action("inapp", [this] { inapp(); });
    b.action("closeLoginQuestion", [this] { closeLoginQuestion(); });
    b.action("logout", [this] { logout(); });
    // The product id comes from the "deletepopular" store key, which must be written beforehand. A
    // tile's own remove button writes it and also destroys the tile; this action leaves the tile
    // standing.
    b.action("voiddelpop", [this] { voiddelpop(); });
    b.action("voidaddpop", [this] { voidaddpop(); });
    b.action("bagclick", [this] { bagclick(); });
    b.action("bagclose", [this] { bagclose(); });
    b.action("falseBag", [this] { falseBag(); });
    b.action("countbagvoid", [this] { countbagvoid(); });
    b.action("first_generate_factor", [this] { first_generate_factor(); });
    b.action("startbag", [this] { startbag(); });
    b.action("redplusdel", [this] { redplusdel(); });
    b.action("addressSelect", [this] { addressSelect(); });
    b.action("postSelect", [this] { postSelect(); });
    b.action("mellatSelect", [this] { mellatSelect(); });
    b.action("zarrinSelect", [this] { zarrinSelect(); });
    b.action("Pay", [this] { Pay(); });
    b.action("starcode", [this] { starcode(); });
    b.action("hideCartMessage", [this] { hideCartMessage(); });
    b.action("confirmCountEntry", [this] { confirmCountEntry(); });
    b.action("hideCountEntry", [this] { hideCountEntry(); });
}

}  // namespace shop
