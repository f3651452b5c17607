/*
 * Takes each API call through one fixed sequence: look up the endpoint, parse the body, check the
 * key, admit the customer id, run the handler. A constant table pairs each name with its handler
 * and its envelope, so a check that stops a call early can still answer in the shape that endpoint
 * declares. Handlers get the shared services and a per-call view of the form, and a standard
 * exception from one becomes an internal-error reply.
 */
#include "api/router.h"

#include "api/accounts.h"
#include "api/cart.h"
#include "api/catalog.h"
#include "api/orders.h"
#include "util/secrets.h"

#include <spdlog/spdlog.h>

#include <map>

namespace shop::api {

namespace {

using Handler = Reply (*)(Services&, const Call&);

struct Endpoint {
    Envelope envelope;
    Handler handler;
};

// Built on the first call and constant after that, so references into it stay good and concurrent
// readers need no lock. The keys view string literals, which live as long as the program.
const std::map<std::string_view, Endpoint>& endpoints() {
    static const std::map<std::string_view, Endpoint> table = {
        {"sendsms", {Envelope::Text, sendSms}},
        {"login", {Envelope::Record, login}},
        {"register", {Envelope::Record, registerForm}},
        {"get_state", {Envelope::List, states}},
        {"get_cities", {Envelope::List, cities}},
        {"popular", {Envelope::List, [](Services& s, const Call& c) { return productList(s, c, ProductOrder::Popular); }}},
        {"last_products", {Envelope::List, [](Services& s, const Call& c) { return productList(s, c, ProductOrder::Newest); }}},
        {"most_selling", {Envelope::List, [](Services& s, const Call& c) { return productList(s, c, ProductOrder::BestSelling); }}},
        {"products", {Envelope::List, productsByCategory}},
        {"product_info", {Envelope::Record, productInfo}},
        {"search", {Envelope::List, search}},
        {"get_SlideShow", {Envelope::List, slideShow}},
        {"get_cm", {Envelope::List, comments}},
        {"set_cm", {Envelope::Record, addComment}},
        {"favourite", {Envelope::Record, addFavourite}},
        {"delete_favourites", {Envelope::Record, removeFavourite}},
        {"get_favourites", {Envelope::List, favourites}},
        {"add_cart", {Envelope::Record, addToCart}},
        {"get_cart", {Envelope::List, cart}},
        {"update_cart", {Envelope::Record, updateCart}},
        {"delete_cart", {Envelope::Record, deleteCartLine}},
        {"add_off", {Envelope::Record, applyCoupon}},
        {"get_tax_and_price", {Envelope::Record, taxAndPrice}},
        {"generate_factor", {Envelope::Record, generateInvoice}},
        {"pay", {Envelope::Record, reportPayment}},
        {"get_factors", {Envelope::List, invoices}},
        {"get_factor", {Envelope::Record, invoice}},
    };
    return table;
}

}  // namespace

Router::Router(Services& services, std::string apiKey) : services_(services), apiKey_(std::move(apiKey)) {}

Reply Router::handle(std::string_view name, std::string_view body, const std::string& origin, const std::string& client,
                     std::int64_t now) const {
    auto it = endpoints().find(name);
    // An unknown name has no declared envelope, so the reply falls back to Text.
    if (it == endpoints().end()) return Reply::fail(status::notFound, Envelope::Text);
    const Endpoint& ep = it->second;
    auto form = http::Form::parse(body);
    if (!form) return Reply::fail(status::invalid, ep.envelope);
    // Checked before the customer id is admitted, so a call with a wrong key never reaches the
    // per-address bound.
    if (!form->has("Api") || !secrets::equalSecrets(form->get("Api"), apiKey_))
        return Reply::fail(status::badKey, ep.envelope);
    // "/get_favourites" spells the field "user_ID".
    const std::string& customer = form->has("user_id") ? form->get("user_id") : form->get("user_ID");
    // A call that names no customer skips the bound.
    if (!customer.empty() && !services_.customerIds.admit(client, customer, now))
        return Reply::fail(status::tooManyCustomers, ep.envelope);
    try {
        // Call refers to the parsed form, so it must not be kept beyond this function.
        return ep.handler(services_, Call{*form, origin, client, now});
    } catch (const std::exception& e) {
        spdlog::error("/{} failed: {}", name, e.what());
        return Reply::fail(status::internal, ep.envelope);
    }
}

}  // namespace shop::api
