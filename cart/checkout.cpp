// The checkout, the second view of the cart panel: address, shipping, payment and totals,
// the coupon, the invoice the shop generates, and the bank pages.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <spdlog/spdlog.h>

#include "cart/ZarinpalExample.h"
#include "cart/click.h"
#include "cart/invoice_lines.h"
#include "cart/panel_helpers.h"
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
using namespace panel;

namespace {

constexpr const char* kApply = "ثبت";
constexpr const char* kRemove = "حذف";
constexpr const char* kEditAddress = "ویرایش آدرس";
constexpr const char* kAddAddress = "افزودن آدرس";

Node* at(Node* n, const char* path) { return n ? n->at(path) : nullptr; }

void toggle(Node* n) {
    if (n) n->setActive(!n->activeSelf());
}

}  // namespace

// --- marks and lines ---

Node* click::mark(const char* which) const {
    std::string w = which;
    if (w == "address") return at(changeadressobj, "1/0/0/0");
    if (w == "post") return at(cart.post, "1/1/0");
    if (w == "mellat") return at(cart.payobj, "2/0/1/0");
    return at(cart.payobj, "3/0/1/0");
}

void click::setLine(int element, const std::string& text) {
    setText(shop::element(cart.finallsumobj, static_cast<std::size_t>(element)), text);
}

void click::clearMarksAndErrors() {
    hide({mark("address"), mark("post"), mark("mellat"), mark("zarrin")});
    hide({element(changeadressobj, 3), element(changeadressobj, 4), element(cart.post, 2),
          element(cart.post, 3), element(cart.payobj, 5), element(cart.payobj, 6)});
}

// The coupon box without a coupon: no code, the input empty and open, the apply label.
void click::resetCoupon() {
    // The discount line is the invoice's: it changes with the invoice that drops the code.
    prefs().setString("takhfifcode", "");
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
    setText(element(cart.sumobj, 0), toman(subtotal_));
    // The lines wait for the shop's invoice of the cart as it stands now.
    newInvoiceFigures();
    invoice_.reset();
    drawInvoice();
    Node* line = at(changeadressobj, "1/0");
    auto* lineText = textOf(line);
    setText(element(changeadressobj, 2) ? element(element(changeadressobj, 2), 0) : nullptr,
            lineText && !lineText->text.empty() ? kEditAddress : kAddAddress);
    writeAddressLine();
    auto filled = [](platform::InputField* f) { return f && !f->text.empty(); };
    if (filled(cart.addressFormState) && filled(cart.addressFormCity) && filled(cart.addressFormAddress)) show(cart.sumadress);
    hide({cart.scrollviewproduct, cart.sumobj});
    show({changeadressobj, cart.post, cart.payobjparant, cart.finallsumobj});
    startTask("generate_factor", generate_factor());
    // The content comes back to its place on the panel (its centre 720.5 from the left edge).
    if (Node* content = element(element(upmenubag, 1), 0)) {
        content->rect.anchoredPosition = {0.5f, 0};
        content->markDirty();
    }
}

// The stored parts of the address, joined: an empty city leaves no empty place ("تهران، ، ...").
void click::writeAddressLine() {
    std::string joined;
    for (const char* key : {"state_name", "city_name", "address"}) {
        const std::string part = prefs().getString(key);
        if (!part.empty()) joined += (joined.empty() ? "" : "، ") + part;
    }
    setText(at(changeadressobj, "1/0"), joined);
    setShown(element(changeadressobj, 1), !joined.empty());
}

void click::addressButton() {
    prefs().setString("resumbuy", "true");
    playCart("upmenuback");
    paintTab(bagimage, kTabGrey);
    hide(information);
    show({upmenuaccount, addressac});
    paintTab(accountimage, kTabOrange);
    paintTab(homeimage, kTabGrey);
    paintTab(favoritebtn, kTabGrey);
}

void click::backToList() {
    clearMarksAndErrors();
    resetCoupon();
    invoice_.reset();
    drawInvoice();
    hide({cart.payobjparant, cart.finallsumobj});
    show({cart.scrollviewproduct, cart.sumobj});
    hide({cart.sumadress, changeadressobj, cart.post});
}

void click::addressSelect() { toggleDeliveryMark(mark("address"), changeadressobj, 3); }

void click::postSelect() { toggleDeliveryMark(mark("post"), cart.post, 2); }

// The address and shipping marks: the block's error marks go; with both chosen the
// invoice is asked for again. The lines keep showing the newest invoice either way: the
// shop charges its postage whatever the marks say, and the lines show what it charges.
void click::toggleDeliveryMark(Node* which, Node* block, std::size_t firstError) {
    toggle(which);
    hide({element(block, firstError), element(block, firstError + 1)});
    if (shown(mark("address")) && shown(mark("post"))) startTask("generate_factor", generate_factor());
}

void click::mellatSelect() {
    toggle(mark("mellat"));
    hide({element(cart.payobj, 5), element(cart.payobj, 6)});
}

void click::zarrinSelect() {
    toggle(mark("zarrin"));
    hide({element(cart.payobj, 5), element(cart.payobj, 6)});
}

void click::Pay() {
    const bool address = shown(mark("address")), post = shown(mark("post"));
    if (address && post && (shown(mark("mellat")) || shown(mark("zarrin")))) {
        startTask("finall_generate_factor", finall_generate_factor());
        return;
    }
    // Only the first missing choice is marked, and brought into view: a mark below the
    // fold would leave Pay looking as if it did nothing.
    Node* block = !address ? changeadressobj : !post ? cart.post : cart.payobjparant;
    if (!address) show({element(changeadressobj, 3), element(changeadressobj, 4)});
    else if (!post) show({element(cart.post, 2), element(cart.post, 3)});
    else show({element(cart.payobj, 5), element(cart.payobj, 6)});
    scrollCheckoutTo(block);
}

void click::couponButton() {
    if (prefs().getString("takhfifcode").empty()) {
        startTask("claculatecoe", claculatecoe());
        return;
    }
    // Taking an applied coupon off needs no word from the shop.
    resetCoupon();
    newInvoiceFigures();
    startTask("generate_factor", generate_factor());
}

void click::starcode() { startTask("claculatecoe", claculatecoe()); }

// --- requests ---

shop::FormFields click::invoiceFields(bool tellIsMobile, bool withCoupon) {
    auto& p = prefs();
    shop::FormFields f{{"user_id", p.getString("userid")},
                       {"name", p.getString("fname")},
                       {"lname", p.getString("lname")},
                       {"phone", p.getString("username")},
                       {"tell", p.getString(tellIsMobile ? "username" : "upro_tell")},
                       {"address", p.getString("address")},
                       {"state", p.getString("state_name")},
                       {"city", p.getString("city_name")},
                       {"codeposti", p.getString("code_posti")}};
    if (withCoupon) f.emplace_back("off_code", p.getString("takhfifcode"));
    return f;
}

void click::first_generate_factor() { startTask("first_generate_factor", firstGenerateFactor()); }

void click::newInvoiceFigures() { invoiceFloor_ = invoiceAsked_ + 1; }

// An invoice reply of request `request`: kept and drawn unless a newer request's reply
// is already drawn or the cart or coupon changed since it was asked for.
bool click::takeInvoice(std::uint64_t request, const platform::Data01& record) {
    if (request < invoiceFloor_ || request < invoiceDrawn_) return false;
    auto figures = invoiceFrom(record, subtotal_);
    if (!figures) {
        spdlog::warn("checkout: an invoice whose figures cannot be added up");
        return false;
    }
    invoice_ = *figures;
    invoiceDrawn_ = request;
    auto& p = prefs();
    p.setInt("fs_totall_tax", storable(figures->tax));
    p.setInt("fs_price_post", storable(figures->postage));
    p.setInt("fs_off_value", storable(figures->discount));
    if (record.post > 0) freeFrom_ = record.post;
    drawInvoice();
    showFreeShippingHint();
    return true;
}

void click::drawInvoice() {
    const InvoiceLines l = invoiceLines(invoice_);
    setLine(0, l.subtotal);
    setLine(8, l.tax);
    setLine(1, l.postage);
    setLine(2, l.discount);
    setLine(3, l.total);
}

Task click::firstGenerateFactor() {
    const std::uint64_t request = ++invoiceAsked_;
    shop::FormFields fields = invoiceFields(false, true);
    auto reply = co_await ServerRequest(*this, "/generate_factor", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!readable(data)) {
        unreadableReply("/generate_factor");
        co_return;
    }
    if (data->status != "200") co_return;
    takeInvoice(request, data->data);
}

Task click::generate_factor() {
    const std::uint64_t request = ++invoiceAsked_;
    shop::FormFields fields = invoiceFields(false, true);
    auto reply = co_await ServerRequest(*this, "/generate_factor", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!readable(data)) {
        unreadableReply("/generate_factor");
        co_return;
    }
    if (data->status != "200") co_return;
    startTask("get_tax_and_price", get_tax_and_price());
    takeInvoice(request, data->data);
}

Task click::get_tax_and_price() {
    shop::FormFields fields = invoiceFields(true, false);
    auto reply = co_await ServerRequest(*this, "/get_tax_and_price", fields);
    if (!reply.reachable) co_return;
    // The threshold is taken from any reply that carries a record, whatever its status.
    auto j = nlohmann::json::parse(reply.body, nullptr, false);
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object()) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data) co_return;
    prefs().setInt("post", storable(data->data.post));
    freeFrom_ = std::max<std::int64_t>(0, data->data.post);
    showFreeShippingHint();
}

Task click::claculatecoe() {
    auto& p = prefs();
    const bool fresh = p.getString("takhfifcode").empty();
    auto* input = element(cart.payobj, 4) ? element(cart.payobj, 4)->get<platform::InputField>() : nullptr;
    const std::string code = fresh ? (input ? input->text : std::string()) : p.getString("takhfifcode");
    shop::FormFields fields{{"off_code", code}, {"user_id", p.getString("userid")}};
    auto reply = co_await ServerRequest(*this, "/add_off", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!readable(data)) {
        unreadableReply("/add_off");
        co_return;
    }
    if (data->status != "200") {
        // The lines keep the invoice they show, which carries no coupon; only a code that
        // was applied until now needs the invoice again.
        resetCoupon();
        show(cart.wrongcode);
        if (!fresh) {
            newInvoiceFigures();
            startTask("generate_factor", generate_factor());
        }
        co_return;
    }
    hide(cart.wrongcode);
    if (!fresh && input) input->setText(p.getString("takhfifcode"));
    p.setString("takhfifcode", data->data.code);
    setText(element(cart.takhfifbutton, 0), kRemove);
    if (input) {
        input->interactable = false;
        input->node().markDirty();
    }
    if (!fresh) co_return;
    // The discount shows with the invoice that carries it, with every other line of it.
    newInvoiceFigures();
    startTask("generate_factor", generate_factor());
}

Task click::finall_generate_factor() {
    const std::uint64_t request = ++invoiceAsked_;
    shop::FormFields fields = invoiceFields(true, true);
    auto reply = co_await ServerRequest(*this, "/generate_factor", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!readable(data)) {
        unreadableReply("/generate_factor");
        co_return;
    }
    if (data->status != "200") co_return;
    takeInvoice(request, data->data);
    // "/pay" reports on this invoice once an in-app payment comes back.
    prefs().setString("factorid", data->data.fs_id);
    // A shop that guards its bank page sends the page's key along; the page is the invoice id and the key.
    openBankPages(data->data.fs_id, data->data.fs_id + data->data.fs_token,
                  invoice_ ? invoice_->total : data->data.fs_totall_price);
    falseBag();
}

// Scrolls the checkout back up until `block` shows from its top edge. The blocks stand in
// a vertical layout, so the block's top is the layout's padding and the blocks above it.
void click::scrollCheckoutTo(Node* block) {
    auto* scroll = cart.checkoutscroll ? cart.checkoutscroll->get<platform::ScrollView>() : nullptr;
    Node* blocks = block ? block->parent() : nullptr;
    auto* layout = blocks ? blocks->get<platform::LinearLayout>() : nullptr;
    if (!scroll || !layout || blocks->parent() != cart.checkoutscroll) return;
    float top = layout->padding[1];
    for (auto& child : blocks->children()) {
        if (child.get() == block) break;
        if (child->activeSelf()) top += child->rect.sizeDelta.y + layout->spacing;
    }
    // Room above the block for the note that can stand over the list's top.
    const float wanted = std::max(0.0f, top - layout->padding[1]);
    if (scroll->offset.y <= wanted) return;
    scroll->offset.y = wanted;
    scroll->velocity = {};
    cart.checkoutscroll->markScrolled();
}

void click::openBankPages(const std::string& invoice, const std::string& page, std::int64_t total) {
    const std::string base = app().settings().get("bankPageUrl");
    auto& browser = platform::browserOf(app());
    if (shown(mark("mellat"))) browser.open(base + page + "/1");
    if (shown(mark("zarrin"))) openZarinpalPage(invoice, page, total);
}

void click::openZarinpalPage(const std::string& invoice, const std::string& page, std::int64_t total) {
    // Zarinpal runs as a purchase of the payment client when it is ready; it opens the
    // same gateway page and brings the authority back for "/pay".
    auto* pay = script ? script->get<ZarinpalExample>() : nullptr;
    if (pay && pay->ready() && total > 0) {
        pay->Purchase(total, "فاکتور " + invoice, page);
        return;
    }
    platform::browserOf(app()).open(app().settings().get("bankPageUrl") + page + "/4");
}

void click::payInvoice(const std::string& fsId, const std::string& pageKey, std::int64_t total) {
    // An invoice paid from the order list: "/pay" reports on it once the gateway is back.
    prefs().setString("factorid", fsId);
    auto* pay = script ? script->get<ZarinpalExample>() : nullptr;
    if (pay && !pay->ready()) pay->Initialize();
    openZarinpalPage(fsId, fsId + pageKey, total);
}

}  // namespace shop
