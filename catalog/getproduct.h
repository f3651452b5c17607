/*
 * Declares the product list behaviour that other screens drive from outside. The home feed starts
 * a show-all list on it, and the tab bar empties it when leaving a list. Requests run as coroutine
 * tasks, while layout and card binding are plain methods beside them.
 */
#pragma once
// Category and show-all product lists in two layouts, their card handlers, and the
// product panel's add-to-cart action `start11`.
#include <string>

#include "core/api/catalog.h"
#include "core/loading_screen.h"
#include "platform/net/records/data01.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/pictures/picture.h"

namespace platform {
// The grid is held only as a pointer here, so a declaration is enough.
struct GridLayout;
struct Image;
}  // namespace platform

namespace shop {

struct getproductFields {
    platform::Node* shopcontianer = nullptr;
    platform::GridLayout* grid = nullptr;     // the list's grid, on shopcontianer
    platform::Node* categotis = nullptr;
    platform::Node* upmebag = nullptr;         // optional
    platform::Node* upmenubag = nullptr;       // optional: the cart menu and its badge
    platform::Node* navobj = nullptr;
    platform::Node* loginQuestion = nullptr;
    platform::Node* panelconfirm = nullptr;
    platform::Node* canvas = nullptr;
    platform::Node* loading = nullptr;
    platform::VideoPlayer* VideoPlayer = nullptr;
    platform::Node* script = nullptr;
    std::string listcard = "listcard";
    void bind(platform::Binder& b);
};

// The second base lets the tab bar find this behaviour on its script node and call deleteall
// without naming the class.
class getproduct : public platform::Behaviour, public ProductListApi {
public:
    void bind(platform::Binder& b) override;
    void awake() override;

    void productclick(const std::string& id);
    void changedesignbig();
    void changedesignsmall();
    // Takes no argument: the home feed writes the list's server path, such as "/popular", to the
    // pref "idshowall" before calling it.
    void startshowall();
    void deleteall() override;
    void start11();
    void closeconfirm();

    std::string idproduct;
    std::string productid;
    int index = 0;
    bool bigitem = true;
    platform::PicturePtr webTexture;

    const getproductFields& fields() const { return f_; }

private:
    // Handed on as a parameter to relisting, loading and card binding, so both kinds of list share
    // those methods.
    enum class ListKind { Category, ShowAll };
    void relist(bool big, ListKind load);
    platform::Task products();
    platform::Task showall();
    platform::Task load(ListKind kind);
    platform::Task setpopular();
    platform::Task delpopular();
    platform::Task setbuy();
    platform::Task setbuy1();

    void layout(bool big);
    void removeEveryCard();
    void bindCard(platform::Node& card, const platform::Data01& record, ListKind kind);
    void openProduct(const std::string& id);
    void callStartall();
    bool searchbool() const;

    getproductFields f_;
    LoadingScreen loading_;
};

}  // namespace shop
