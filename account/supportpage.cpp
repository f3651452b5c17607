/*
 * Runs the support page: it shows the phone number and hours from the app's settings, dials the
 * number, and opens the shop's channels. The scene reaches these through the actions registered at
 * binding. Settings are read again at each use, so nothing is cached between calls.
 */
#include "account/supportpage.h"

#include <spdlog/spdlog.h>

#include "account/solar_date.h"
#include "core/nodes.h"
#include "core/web_links.h"
#include "platform/links/browser.h"
#include "platform/loop/app_context.h"
#include "platform/scene/ui.h"

namespace shop {

namespace {

// The channels the menu links; only these settings may be opened from the page.
constexpr const char* kChannels[] = {"linkTelegram", "linkInstagram", "linkBale", "linkSoroush", "linkAparat", "linkWebsite"};

}  // namespace

void supportpage::bind(platform::Binder& b) {
    b.field("page", page);
    b.field("phone", phone);
    b.field("hours", hours);
    b.field("dialNote", dialNote);
    // The actions capture this, so the page must outlive their use.
    b.action("open", [this] { open(); });
    b.action("call", [this] { call(); });
    b.action("channel", [this](const std::string& s) { channel(s); });
}

void supportpage::open() {
    setText(phone, persianDigits(app().settings().get("supportPhone")));
    setText(hours, app().settings().get("supportHours"));
    // Clears the note a failed call may have left from an earlier visit.
    hide(dialNote);
    show(page);
}

void supportpage::call() {
    // The number is dialled as the setting has it; Persian digits are for display only.
    const std::string number = app().settings().get("supportPhone");
    if (number.empty()) return;
    // The note with the number appears only when dialling reports failure.
    if (platform::browserOf(app()).dial(number)) return;
    setText(dialNote ? dialNote->find("number") : nullptr, persianDigits(number));
    show(dialNote);
}

void supportpage::channel(const std::string& setting) {
    // The match is exact, so another setting's name opens nothing and is only logged.
    for (const char* c : kChannels)
        if (setting == c) {
            platform::browserOf(app()).open(linkAddress(*this, setting));
            return;
        }
    spdlog::warn("supportpage: \"{}\" is not a channel", setting);
}

}  // namespace shop
