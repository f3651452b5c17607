#pragma once
// What the main screen's controller (`click`: tabs, cart panel, checkout) offers the other
// controllers of "main". Found on the carrier: `script->get<CartApi>()`.
#include <cstdint>
#include <string>

#include "platform/scene/node.h"

namespace shop {

class CartApi {
public:
    virtual ~CartApi() = default;
    // Opens the cart panel, or closes it when open.
    virtual void bagclick() = 0;
    // Closes the cart panel because the drawer is opening over it.
    virtual void bagclose() = 0;
    // Re-reads the cart badge from the server.
    virtual void countbagvoid() = 0;
    // The home tab with a category list opening over it.
    virtual void homeclick1() = 0;
    // The cart panel is up (its tab icon is the current tab's colour).
    virtual bool cartPanelOpen() const = 0;
    // The checkout's address box, or null while the checkout has none.
    virtual platform::Node* checkoutAddressBox() const = 0;
    // Brings the cart panel back after an address was saved on the way to paying.
    virtual void backToCheckout() = 0;
    // Opens the bank page of an invoice already issued, as the checkout's Pay does for
    // the in-app gateway; `pageKey` is the key the shop gave with the invoice, `total`
    // what it asks for.
    virtual void payInvoice(const std::string& fsId, const std::string& pageKey, std::int64_t total) = 0;
};

}  // namespace shop
