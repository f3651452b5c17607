/*
 * Opening the page shows it at once and starts a fetch that writes into its text node. The fetch
 * tests the connection, then the address, then the size-capped download, and each way out leaves a
 * line to read. loaded_ is set only once real text is shown, so a failed attempt is made again at
 * the next opening, while a successful one is kept.
 */
#include "account/aboutpage.h"

#include <spdlog/spdlog.h>

#include "account/page_text.h"
#include "core/api/shell.h"
#include "core/nodes.h"
#include "core/web_links.h"
#include "platform/links/browser.h"
#include "platform/loop/app_context.h"
#include "platform/scene/ui.h"

namespace shop {

namespace {

constexpr const char* kUnavailable = "متن درباره‌ی ما در دسترس نیست. لطفا بعدا دوباره سر بزنید.";
constexpr const char* kFetching = "لطفا صبر کنید…";
constexpr const char* kOffline = "اتصال به اینترنت برقرار نیست.";
constexpr std::size_t kMaxPage = 256 * 1024;

}  // namespace

void aboutpage::bind(platform::Binder& b) {
    b.field("page", page);
    b.field("text", text);
    b.field("script", script);
    b.action("open", [this] { open(); });
}

void aboutpage::open() {
    show(page);
    // A second tap during the download must not start a parallel fetch.
    if (loaded_ || isRunning("fetchabout")) return;
    startTask("fetchabout", fetchabout());
}

platform::Task aboutpage::fetchabout() {
    auto offline = [this] {
        setText(text, kOffline);
        if (auto* notice = script ? script->get<NoConnectionApi>() : nullptr) notice->OnRefreshCallback();
    };
    if (!app().network().reachable()) {
        offline();
        co_return;
    }
    const std::string address = linkAddress(*this, "linkAboutPage");
    if (!platform::isWebAddress(address)) {
        setText(text, kUnavailable);
        co_return;
    }
    // A line of its own while the page comes, rather than an indicator over the account.
    setText(text, kFetching);
    platform::HttpRequest request;
    request.url = address;
    request.maxBytes = kMaxPage;
    auto result = co_await platform::fetch(std::move(request));
    // The connection may have dropped during the download, which calls for the offline notice
    // rather than the unavailable text.
    if (!app().network().reachable()) {
        offline();
        co_return;
    }
    // A failed download and a status other than 200 become an empty string, so the branch below
    // handles them like a page without text.
    const std::string body = result.completed && result.status == 200 ? plainTextOfPage(result.body) : std::string();
    if (body.empty()) {
        spdlog::warn("about page: no text from the shop's page (status {})", result.status);
        setText(text, kUnavailable);
        co_return;
    }
    setText(text, body);
    loaded_ = true;
}

}  // namespace shop
