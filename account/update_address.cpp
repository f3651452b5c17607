// `update`: the address save, its no-connection watchdog and the hand-back to checkout.
#include "account/account_flows.h"
#include "account/form_rules.h"
#include "account/form_ui.h"
#include "account/messages.h"
#include "account/update.h"
#include "core/api/cart.h"
#include "core/api/shell.h"
#include "platform/util/utf8.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

void update::postcompleteaddress() { startTask("fieldupdateaddress", fieldupdateaddress()); }

platform::Task update::timecal() {
    co_await platform::seconds(5);
    if (app().network().reachable()) co_return;
    if (auto* notice = script ? script->get<NoConnectionApi>() : nullptr) notice->OnRefreshCallback();
}

platform::Task update::fieldupdateaddress() {
    const std::size_t T = chars(staticphone), S = chars(statetxt), C = chars(citytxt), A = platform::utf8::length(addressText()),
                      Z = chars(codeposti);
    const FormRule rules[] = {
        {T == 0 && S == 0 && C == 0 && A == 0 && Z == 0,
         {errorStaticphone, errorState, errorCity, errorAddress, errorPostal}, msg::kFillAll},
        {T == 0, {errorStaticphone}, msg::kEnterLandline},
        {T != 11, {errorStaticphone, inValidStaticPhone}},
        {S == 0, {errorState}, msg::kPickProvince},
        {C == 0, {errorCity}, msg::kPickCity},
        {A == 0, {errorAddress}, msg::kEnterAddress},
        {Z == 0, {errorPostal}, msg::kEnterPostalCode},
        {Z != 10, {errorPostal, inValidPostal}},
    };
    if (!formPasses(rules, panelError)) co_return;

    setShown(loding, true);
    // Each save has its own watchdog; the reply cancels only this one.
    const platform::TaskHandle watchdog = startTask("timecal", timecal());
    auto& p = prefs();
    const std::string tell = textOf(staticphone), state = textOf(statetxt), city = textOf(citytxt),
                      street = addressText(), postal = textOf(codeposti);
    // The server stores every profile field it is sent, so an e-mail input left empty
    // (the profile form was not opened in this run) sends the stored address instead of
    // wiping it.
    const std::string email = chars(Email) > 0 ? textOf(Email) : p.getString("email");
    FormFields fields{{"email", email},
                      {"fname", p.getString("fname")},
                      {"lname", p.getString("lname")},
                      {"reg_id", p.getString("regid")},
                      {"password", p.getString("password")},
                      {"user_id", p.getString("userid")},
                      {"state_ID_fk", p.getString("stateid")},
                      {"cityn", city},
                      {"newphone", p.getString("username")},
                      {"address", street},
                      {"postal", postal},
                      {"tell", tell}};
    ServerReply reply = co_await ServerRequest(*this, "/register", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    stopTask(watchdog);
    if (!data) {
        requestFailed(loding, panelError);
        co_return;
    }
    setShown(loding, false);
    if (data->status != "200") {
        setShown(panellerror, true);
        co_return;
    }
    p.setString("address", street);
    p.setString("upro_tell", tell);
    p.setString("code_posti", postal);
    p.setString("state_name", state);
    p.setString("city_name", data->data.upro_citiy_Name);
    showSummary();
    if (usertxtcomplete) usertxtcomplete->node().setActive(false);
    checkoutAddressSaved();
}

// Writes the address line into the checkout's address box, then either returns to the
// checkout that asked for the address or confirms the save.
void update::checkoutAddressSaved() {
    auto& p = prefs();
    const std::string line = p.getString("state_name") + "، " + p.getString("city_name") + "، " + p.getString("address");
    CartApi* checkout = script ? script->get<CartApi>() : nullptr;
    platform::Node* box = checkout ? checkout->checkoutAddressBox() : nullptr;
    setText(textAt(box, "1/0"), line);
    if (p.getString("resumbuy") != "true") {
        showMessage(confirmEdit, msg::kAddressSaved);
        return;
    }
    if (checkout) checkout->backToCheckout();
    setShown(box ? box->child(1) : nullptr, !line.empty());
    setText(textAt(box, "2/0"), line.empty() ? msg::kAddAddress : msg::kEditAddress);
}

}  // namespace shop
