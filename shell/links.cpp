/*
 * Turns taps on link buttons into pages opened in the platform's browser. The binders register
 * each operation under the name a scene uses for it, and the web operations pass a setting's name
 * to one shared helper, which has it resolved to an address at the moment of the tap. One
 * operation opens another scene instead and never reaches the browser.
 */
#include "shell/links.h"

#include "platform/links/browser.h"
#include "platform/loop/app_context.h"

namespace shop {

namespace {

// `setting` is a setting's name, not an address: linkAddress resolves it, and `from` supplies the
// app whose browser opens the result.
void openSetting(const platform::Behaviour& from, const std::string& setting) {
    platform::browserOf(from.app()).open(linkAddress(from, setting));
}

}  // namespace

void socialmedia::bind(platform::Binder& b) {
    b.action("telegram", [this] { telegram(); });
    b.action("insta", [this] { insta(); });
    b.action("bale", [this] { bale(); });
    b.action("soroush", [this] { soroush(); });
    b.action("aparat", [this] { aparat(); });
    b.action("website", [this] { website(); });
    b.action("updateavalabi", [this] { updateavalabi(); });
}

void socialmedia::telegram() { openSetting(*this, "linkTelegram"); }
void socialmedia::insta() { openSetting(*this, "linkInstagram"); }
void socialmedia::bale() { openSetting(*this, "linkBale"); }
void socialmedia::soroush() { openSetting(*this, "linkSoroush"); }
void socialmedia::aparat() { openSetting(*this, "linkAparat"); }
void socialmedia::website() { openSetting(*this, "linkWebsite"); }
void socialmedia::updateavalabi() { openSetting(*this, "linkUpdate"); }

void link::bind(platform::Binder& b) {
    b.value("url1", url1);
    b.value("url2", url2);
    b.value("url3", url3);
    b.action("tutorialLink", [this] { tutorialLink(); });
    b.action("termsLink", [this] { termsLink(); });
    b.action("aboutUs", [this] { aboutUs(); });
}

// The name is read from the field at each tap, so a value the scene bound over the default is the
// one used.
void link::tutorialLink() { openSetting(*this, url1); }
void link::termsLink() { openSetting(*this, url2); }
void link::aboutUs() { openSetting(*this, url3); }

void links::bind(platform::Binder& b) {
    b.action("khajo", [this] { khajo(); });
    b.action("alighapou", [this] { alighapou(); });
    b.action("reload", [this] { reload(); });
}

void links::khajo() { openSetting(*this, "linkProductKhajo"); }
void links::alighapou() { openSetting(*this, "linkProductAlighapou"); }
void links::reload() { app().scenes().open("asset"); }

}  // namespace shop
