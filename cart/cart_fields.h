#pragma once
// The cart panel's and the checkout's interface objects, bound by the cart's screen file.
// The checkout's address box is `click::changeadressobj`, which the account page reaches.
#include <string>

#include "platform/scene/binder.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace shop {

struct CartFields {
    platform::Node* scrollviewproduct = nullptr;
    platform::Node* bagcontianer = nullptr;
    std::string bagitemprefab;
    platform::Node* finalconfirmcontianer = nullptr;
    std::string finalconfirmitemprefab;
    platform::Node* sumobj = nullptr;
    platform::Node* notexistbag = nullptr;
    platform::Node* post = nullptr;
    platform::Node* payobjparant = nullptr;
    platform::Node* payobj = nullptr;
    platform::Node* finallsumobj = nullptr;
    platform::Node* takhfifbutton = nullptr;
    platform::Node* wrongcode = nullptr;
    platform::Node* sumadress = nullptr;
    // The account page's address inputs that must all hold text for the address note.
    platform::InputField* addressFormState = nullptr;
    platform::InputField* addressFormCity = nullptr;
    platform::InputField* addressFormAddress = nullptr;
    // The panel's message (element 0 its card: 1 the text, 2 the acknowledge button).
    platform::Node* cartmessage = nullptr;
    // The main screen's try-again notice for a shop that cannot be reached.
    platform::Node* notconnection = nullptr;
    // The line under the subtotal that says how far free shipping is.
    platform::Node* freeshippinghint = nullptr;
    // The checkout's scroll view, brought to a block that needs the customer.
    platform::Node* checkoutscroll = nullptr;
    // The number entry a row's count opens (element 0 its card: 1 the input, 2 the
    // out-of-range note).
    platform::Node* countentry = nullptr;

    void bind(platform::Binder& b) {
        b.field("scrollviewproduct", scrollviewproduct);
        b.field("bagcontianer", bagcontianer);
        b.value("bagitemprefab", bagitemprefab, platform::Binder::Required);
        b.field("finalconfirmcontianer", finalconfirmcontianer);
        b.value("finalconfirmitemprefab", finalconfirmitemprefab, platform::Binder::Required);
        b.field("sumobj", sumobj);
        b.field("notexistbag", notexistbag);
        b.field("post", post);
        b.field("payobjparant", payobjparant);
        b.field("payobj", payobj);
        b.field("finallsumobj", finallsumobj);
        b.field("takhfifbutton", takhfifbutton);
        b.field("wrongcode", wrongcode);
        b.field("sumadress", sumadress);
        b.field("addressFormState", addressFormState, platform::Binder::Optional);
        b.field("addressFormCity", addressFormCity, platform::Binder::Optional);
        b.field("addressFormAddress", addressFormAddress, platform::Binder::Optional);
        b.field("cartmessage", cartmessage, platform::Binder::Optional);
        b.field("notconnection", notconnection, platform::Binder::Optional);
        b.field("freeshippinghint", freeshippinghint, platform::Binder::Optional);
        b.field("checkoutscroll", checkoutscroll, platform::Binder::Optional);
        b.field("countentry", countentry, platform::Binder::Optional);
    }
};

}  // namespace shop
