// Logout: forget the customer on this phone and start the main scene afresh, logged out.
#include "cart/click.h"
#include "core/nodes.h"
#include "platform/loop/app_context.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

void click::logout() {
    auto& p = prefs();
    for (const char* key : {"takhfifcode", "fname", "lname", "state", "city", "address", "email", "username", "userid",
                            "regid"})
        p.setString(key, "");
    p.setString("firsttime", "2");
    // "sumcount" is counted as an integer; an empty text reads back as 0.
    for (const char* key : {"state_name", "city_name", "sumcount"}) p.setString(key, "");
    p.setString("login", "false");
    app().scenes().open("main");

    // The switch happens at the end of the frame; until then the screen already looks
    // logged out.
    hide(countbagint);
    if (auto* count = element(countbagint, 0); count && count->get<platform::Text>())
        count->get<platform::Text>()->set("");
    hide(element(upmenuaccount, 1));
    show(element(upmenuaccount, 0));
}

}  // namespace shop
