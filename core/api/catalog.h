#pragma once
// What the catalog's controllers offer the other controllers of "main". Each is found on
// the carrier: `script->get<ProductPanelApi>()`.

namespace shop {

// The product detail panel.
class ProductPanelApi {
public:
    virtual ~ProductPanelApi() = default;
    // Opens the product whose id is in the preference "productinformationtxt".
    virtual void test() = 0;
    // Stops the panel's loads and its loading screen.
    virtual void stopcortain() = 0;
};

// The category and show-all product list.
class ProductListApi {
public:
    virtual ~ProductListApi() = default;
    // Stops the list's loads and empties it.
    virtual void deleteall() = 0;
};

// The home feed.
class HomeFeedApi {
public:
    virtual ~HomeFeedApi() = default;
    // Re-reads every home card's favourite marks after a change elsewhere.
    virtual void startall() = 0;
};

}  // namespace shop
