// The checkout, the second view of the cart panel: address, shipping, payment and totals,
// the coupon, the invoice the shop generates, and the bank pages.
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "cart/ZarinpalExample.h"
#include "cart/click.h"
#include "cart/invoice_lines.h"
#include "cart/price_text.h"
#include "cart/tab_icons.h"
#include "core/nodes.h"
#include "platform/links/browser.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/store/pref_store.h"

namespace shop {

using platform::Node;
using platform::Task;

namespace {

// The coupon button's two labels: the first while no code is stored, the second once a code has
// been accepted.
constexpr const char* kApply = "ثبت";
constexpr const char* kRemove = "حذف";
constexpr const char* kFreeShipping = "ارسال رایگان";
constexpr const char* kEditAddress = "ویرایش آدرس";
constexpr const char* kAddAddress = "افزودن آدرس";

Node* at(Node* n, const char* path) { return n ? n->at(path) : nullptr; }

// Flips the node's own active flag. For the choice marks that flag is also the record of the
// choice.
void toggle(Node* n) {
    if (n) n->setActive(!n->activeSelf());
}

}  // namespace

// --- marks and lines ---

Node* click::mark(const char* which) const {
    // Copied into a string so that the comparisons look at the text and not at the pointer. A name
    // that matches none of the three returns the zarrin mark, so a misspelt name gives no null.
    std::string w = which;
    if (w == "address") return at(changeadressobj, "1/0/0/0");
    if (w == "post") return at(cart.post, "1/1/0");
    if (w == "mellat") return at(cart.payobj, "2/0/1/0");
    return at(cart.payobj, "3/0/1/0");
}

void click::setLine(int element, const std::string& text) {
    setText(shop::element(cart.finallsumobj, static_cast<std::size_t>(element)), text);
}

// The marks hold the customer's choices, so hiding them also undoes the choices. The other
// elements are the error marks that Pay shows, two to a block.
void click::clearMarksAndErrors() {
    hide({mark("address"), mark("post"), mark("mellat"), mark("zarrin")});
    hide({element(changeadressobj, 3), element(changeadressobj, 4), element(cart.post, 2),
          element(cart.post, 3), element(cart.payobj, 5), element(cart.payobj, 6)});
}

// The coupon box without a coupon: no code, the input empty and open, the apply label.
void click::resetCoupon() {
    // The empty stored code is what couponButton and claculatecoe read as "no coupon", so it has
    // to change together with the label and the input.
    prefs().setString("takhfifcode", "");
    setLine(2, toman(0));
    if (auto* input = element(cart.payobj, 4) ? element(cart.payobj, 4)->get<platform::InputField>() : nullptr) {
        input->setText("");
        input->interactable = true;
        input->node().markDirty();
    }
    setText(element(cart.takhfifbutton, 0), kApply);
    hide(cart.wrongcode);
}

// --- the checkout's buttons ---

void click::continueCheckout() {
    auto& p = prefs();
    // Both amounts are in hand before the new invoice is asked for: a subtotal of 500,000 and a
    // stored tax of 45,000 put 545,000 on the total line.
    const std::int64_t S = subtotal_, T = p.getInt("fs_totall_tax");
    setText(element(cart.sumobj, 0), toman(S));
    setLine(3, toman(S + T));
    setLine(8, toman(T));
    setLine(0, toman(S));
    // Postage stays at zero until both the address and the shipping are marked, which is when
    // generate_factor fills it in.
    setLine(1, toman(0));
    Node* line = at(changeadressobj, "1/0");
    auto* lineText = textOf(line);
    setText(element(changeadressobj, 2) ? element(element(changeadressobj, 2), 0) : nullptr,
            lineText && !lineText->text.empty() ? kEditAddress : kAddAddress);
    const std::string state = p.getString("state_name"), city = p.getString("city_name"), address = p.getString("address");
    // With nothing stored there is no address to join: the line stays empty, not "، ، ".
    const bool stored = !(state.empty() && city.empty() && address.empty());
    setText(line, stored ? state + "، " + city + "، " + address : std::string());
    setShown(element(changeadressobj, 1), stored);
    auto filled = [](platform::InputField* f) { return f && !f->text.empty(); };
    if (filled(cart.addressFormState) && filled(cart.addressFormCity) && filled(cart.addressFormAddress)) show(cart.sumadress);
    hide({cart.scrollviewproduct, cart.sumobj});
    show({changeadressobj, cart.post, cart.payobjparant, cart.finallsumobj});
    // Stores fresh tax, postage and discount for later steps; it does not rewrite the lines set
    // above.
    first_generate_factor();
    // The content comes back to its place on the panel (its centre 720.5 from the left edge).
    if (Node* content = element(element(upmenubag, 1), 0)) {
        content->rect.anchoredPosition = {0.5f, 0};
        content->markDirty();
    }
}

void click::addressButton() {
    // Notes that the customer left the checkout for the address page; bagclose sets it back to
    // "false".
    prefs().setString("resumbuy", "true");
    playCart("upmenuback");
    paintTab(bagimage, kTabGrey);
    hide(information);
    show({upmenuaccount, addressac});
    paintTab(accountimage, kTabOrange);
    paintTab(homeimage, kTabGrey);
    paintTab(favoritebtn, kTabGrey);
}

// Going back drops the address, shipping and bank choices and the coupon, so they have to be made
// again. The rows and the subtotal stay as they are.
void click::backToList() {
    clearMarksAndErrors();
    setLine(1, toman(0));
    resetCoupon();
    hide({cart.payobjparant, cart.finallsumobj});
    show({cart.scrollviewproduct, cart.sumobj});
    hide({cart.sumadress, changeadressobj, cart.post});
}

void click::addressSelect() { toggleDeliveryMark(mark("address"), changeadressobj, 3); }

void click::postSelect() { toggleDeliveryMark(mark("post"), cart.post, 2); }

// The address and shipping marks: the block's error marks go; with both chosen the
// invoice is asked for, otherwise the postage is cleared.
void click::toggleDeliveryMark(Node* which, Node* block, std::size_t firstError) {
    // Flipped before the marks are read below, so the test sees the new choice. The block's two
    // error marks sit side by side from firstError: 3 and 4 for the address, 2 and 3 for the
    // shipping.
    toggle(which);
    hide({element(block, firstError), element(block, firstError + 1)});
    if (!shown(mark("address")) || !shown(mark("post"))) {
        setLine(1, toman(0));
        // Without both choices the total is subtotal plus stored tax, with no postage in it.
        setLine(3, toman(subtotal_ + prefs().getInt("fs_totall_tax")));
    } else {
        startTask("generate_factor", generate_factor());
    }
}

void click::mellatSelect() {
    // The two bank marks flip independently of each other, so both can be on; Pay asks for at
    // least one.
    toggle(mark("mellat"));
    hide({element(cart.payobj, 5), element(cart.payobj, 6)});
}

void click::zarrinSelect() {
    toggle(mark("zarrin"));
    hide({element(cart.payobj, 5), element(cart.payobj, 6)});
}

void click::Pay() {
    // The visible marks are the only input to this decision, so hiding a mark elsewhere also
    // withdraws the choice.
    const bool address = shown(mark("address")), post = shown(mark("post"));
    if (address && post && (shown(mark("mellat")) || shown(mark("zarrin")))) {
        startTask("finall_generate_factor", finall_generate_factor());
        return;
    }
    // Only the first missing choice is marked.
    if (!address) show({element(changeadressobj, 3), element(changeadressobj, 4)});
    else if (!post) show({element(cart.post, 2), element(cart.post, 3)});
    else show({element(cart.payobj, 5), element(cart.payobj, 6)});
}

void click::couponButton() {
    // One button both applies and removes: an empty stored code means the typed one is sent to the
    // shop, otherwise the coupon is taken off.
    if (prefs().getString("takhfifcode").empty()) {
        startTask("claculatecoe", claculatecoe());
        return;
    }
    // Taking an applied coupon off needs no word from the shop.
    resetCoupon();
    // The invoice is asked for again with an empty code so that the postage, discount and total
    // lines are rewritten.
    startTask("generate_factor", generate_factor());
}

// Skips the removal branch of couponButton, so with a code already stored this checks that code
// again.
void click::starcode() { startTask("claculatecoe", claculatecoe()); }

// --- requests ---

shop::FormFields click::invoiceFields(bool tellIsMobile, bool withCoupon) {
    auto& p = prefs();
    // tellIsMobile puts the username in "tell" as well as in "phone"; otherwise "tell" carries the
    // stored upro_tell.
    shop::FormFields f{{"user_id", p.getString("userid")},
                       {"name", p.getString("fname")},
                       {"lname", p.getString("lname")},
                       {"phone", p.getString("username")},
                       {"tell", p.getString(tellIsMobile ? "username" : "upro_tell")},
                       {"address", p.getString("address")},
                       {"state", p.getString("state_name")},
                       {"city", p.getString("city_name")},
                       {"codeposti", p.getString("code_posti")}};
    // With withCoupon set, the field is sent even when no coupon is stored, with an empty value;
    // without it the field is absent.
    if (withCoupon) f.emplace_back("off_code", p.getString("takhfifcode"));
    return f;
}

void click::first_generate_factor() { startTask("first_generate_factor", firstGenerateFactor()); }

Task click::firstGenerateFactor() {
    shop::FormFields fields = invoiceFields(false, true);
    auto reply = co_await ServerRequest(*this, "/generate_factor", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    // A refused or unreadable invoice leaves the figures stored earlier in place.
    if (!data || data->status != "200") co_return;
    auto& p = prefs();
    // These stored figures are the ones generate_factor and continueCheckout compute their lines
    // from, so a new figure has to be stored here before they can use it.
    p.setInt("fs_totall_tax", static_cast<std::int32_t>(data->data.fs_totall_tax));
    p.setInt("fs_price_post", static_cast<std::int32_t>(data->data.fs_pirce_post));
    p.setInt("fs_off_value", static_cast<std::int32_t>(data->data.fs_off_value));
}

Task click::generate_factor() {
    shop::FormFields fields = invoiceFields(false, true);
    auto reply = co_await ServerRequest(*this, "/generate_factor", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    // Started without waiting for it, so the figures below take the "post" value that is in the
    // store at that moment.
    startTask("get_tax_and_price", get_tax_and_price());
    auto& p = prefs();
    // The subtotal is the panel's own and the rest comes from the store; this reply serves only as
    // the go-ahead to redraw the lines.
    InvoiceFigures f{subtotal_, p.getInt("fs_totall_tax"), p.getInt("fs_price_post"), p.getInt("fs_off_value"),
                     p.getInt("post")};
    // The marks are read again here, after the wait, because the customer may have changed them
    // while the invoice was on its way.
    InvoiceLines l = invoiceLines(f, shown(mark("address")) && shown(mark("post")), !p.getString("takhfifcode").empty());
    switch (l.postage) {
        case InvoiceLines::Postage::Free: setLine(1, kFreeShipping); break;
        case InvoiceLines::Postage::Zero: setLine(1, toman(0)); break;
        case InvoiceLines::Postage::Amount: setLine(1, toman(l.postageAmount)); break;
        // Leaves the postage text that is already on the line.
        case InvoiceLines::Postage::Unchanged: break;
    }
    setLine(2, toman(l.discount));
    setLine(3, toman(l.total));
}

Task click::get_tax_and_price() {
    shop::FormFields fields = invoiceFields(true, false);
    auto reply = co_await ServerRequest(*this, "/get_tax_and_price", fields);
    if (!reply.reachable) co_return;
    // The threshold is taken from any reply that carries a record, whatever its status.
    auto j = nlohmann::json::parse(reply.body, nullptr, false);
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which fails
    // is_object and ends the task with the old threshold kept.
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object()) co_return;
    if (auto data = platform::PhotoData1::CreateFromJSON(reply.body))
        prefs().setInt("post", static_cast<std::int32_t>(data->data.post));
}

Task click::claculatecoe() {
    auto& p = prefs();
    // Remembered before the request, because the stored code is overwritten below. Fresh means a
    // code typed now; otherwise the stored one is being checked again.
    const bool fresh = p.getString("takhfifcode").empty();
    auto* input = element(cart.payobj, 4) ? element(cart.payobj, 4)->get<platform::InputField>() : nullptr;
    const std::string code = fresh ? (input ? input->text : std::string()) : p.getString("takhfifcode");
    shop::FormFields fields{{"off_code", code}, {"user_id", p.getString("userid")}};
    auto reply = co_await ServerRequest(*this, "/add_off", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") {
        resetCoupon();
        // Comes after resetCoupon, which hides this same note.
        show(cart.wrongcode);
        setLine(3, toman(subtotal_));
        co_return;
    }
    hide(cart.wrongcode);
    // Puts the stored code back into the box before the shop's own form of it replaces the stored
    // one.
    if (!fresh && input) input->setText(p.getString("takhfifcode"));
    // From here on the code returned by the shop is used, not the text as typed.
    p.setString("takhfifcode", data->data.code);
    setText(element(cart.takhfifbutton, 0), kRemove);
    if (input) {
        // The box stays locked while a coupon is applied, so its text cannot drift from the stored
        // code; resetCoupon opens it again.
        input->interactable = false;
        input->node().markDirty();
    }
    // A repeated check changes no invoice line, so it asks for no new invoice.
    if (!fresh) co_return;
    first_generate_factor();
    setLine(2, toman(p.getInt("fs_off_value")));
    startTask("generate_factor", generate_factor());
}

Task click::finall_generate_factor() {
    shop::FormFields fields = invoiceFields(true, true);
    auto reply = co_await ServerRequest(*this, "/generate_factor", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    // On a refusal the panel stays open with its choices, and no bank page is opened.
    if (!data || data->status != "200") co_return;
    // "/pay" reports on this invoice once an in-app payment comes back.
    prefs().setString("factorid", data->data.fs_id);
    openBankPages(data->data.fs_id, data->data.fs_totall_price);
    falseBag();
}

void click::openBankPages(const std::string& invoice, std::int64_t total) {
    const std::string base = app().settings().get("bankPageUrl");
    auto& browser = platform::browserOf(app());
    // The invoice id and a bank number end the address, so invoice 57 gives "57/1" here and "57/4"
    // in the last line. With both marks on, both banks are opened.
    if (shown(mark("mellat"))) browser.open(base + invoice + "/1");
    if (!shown(mark("zarrin"))) return;
    // Zarinpal runs as a purchase of the payment client when it is ready; it opens the
    // same gateway page and brings the authority back for "/pay".
    auto* pay = script ? script->get<ZarinpalExample>() : nullptr;
    // Purchase takes a 32-bit amount, so a total of zero or less, or one above 2,147,483,647, goes
    // to the browser page instead, as does a client that is absent or not ready.
    if (pay && pay->ready() && total > 0 && total <= INT32_MAX) {
        pay->Purchase(static_cast<std::int32_t>(total), "فاکتور " + invoice, invoice);
        return;
    }
    browser.open(base + invoice + "/4");
}

}  // namespace shop
