/*
 * Builds the form POST for a shop endpoint and turns the finished transfer into a ServerReply. The
 * constructor works out the record limit and prepares the fetch; await_resume collects the result,
 * reports it to checkShopReply and passes the body on.
 */
#include "core/server_request.h"

#include <spdlog/spdlog.h>

#include "core/shop_problem.h"
#include "platform/loop/app_context.h"
#include "platform/net/form.h"
#include "platform/store/pref_store.h"

namespace shop {

platform::HttpRequest buildServerRequest(platform::Behaviour& owner, const std::string& path, const FormFields& fields) {
    auto& app = owner.app();
    FormFields form;
    form.reserve(fields.size() + 2);
    form.emplace_back("content_type", "application/x-www-form-urlencoded");
    form.emplace_back("Api", app.settings().get("apiKey"));
    form.insert(form.end(), fields.begin(), fields.end());

    platform::HttpRequest r;
    r.method = platform::HttpRequest::Method::Post;
    r.url = platform::joinUrl(app.prefs().getString("url"), path);
    r.body = platform::encodeForm(form);
    r.contentType = "application/x-www-form-urlencoded";
    return r;
}

namespace {
std::size_t recordLimitOf(const FormFields& fields) {
    for (const auto& [name, value] : fields) {
        // At most six digits and nothing else reach stoul, so it can neither throw nor overflow.
        // "20" gives 20, while "0" or "abc" is passed over and the default applies unless a later
        // "limit" field fits.
        if (name != "limit" || value.empty() || value.size() > 6) continue;
        if (value.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::size_t n = std::stoul(value);
        if (n > 0) return std::min(n, platform::PhotoData::kMaxRecords);
    }
    return platform::PhotoData::kMaxRecords;
}
}  // namespace

// path_ is declared before fetch_ and so is set first; the request is built from it because the
// parameter has been moved from.
ServerRequest::ServerRequest(platform::Behaviour& owner, std::string path, const FormFields& fields)
    : owner_(owner), path_(std::move(path)), recordLimit_(recordLimitOf(fields)),
      fetch_(buildServerRequest(owner, path_, fields)) {}

ServerReply ServerRequest::await_resume() {
    platform::HttpResult r = fetch_.await_resume();
    ServerReply out;
    out.httpStatus = r.status;
    out.recordLimit = recordLimit_;
    // Reachability is the only test of the transport at completion time.
    out.reachable = owner_.app().network().reachable();
    if (!r.completed) spdlog::info("request {} ended without a reply: {}", path_, r.error);
    // Must come before the body is moved out below. A broken transfer or a lost network is not
    // judged, so it never counts as a problem with the shop.
    if (r.completed && out.reachable)
        checkShopReply(owner_.app(), owner_.app().prefs().getString("url"), r.status, r.body);
    if (out.reachable && r.completed) out.body = std::move(r.body);
    return out;
}

}  // namespace shop
