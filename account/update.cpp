// `update`: bindings, the form watch, the account texts and the profile save. The
// address save is in update_address.cpp, the pickers in update_pickers.cpp.
#include "account/update.h"

#include "account/email_pattern.h"
#include "account/account_flows.h"
#include "account/form_rules.h"
#include "account/form_ui.h"
#include "account/messages.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"
#include "platform/widgets/scrollable_input_field.h"

namespace shop {

using namespace account;

// The strings are the keys the binder knows the members by, odd spellings such as statetxtolace
// included. A member can be renamed freely, but its string has to stay as it is.
void update::bind(platform::Binder& b) {
    b.field("completeinformation", completeinformation);
    b.field("Firstname", Firstname);
    b.field("Lastname", Lastname);
    b.field("Phonenumber", Phonenumber);
    b.field("Email", Email);
    b.field("Firstnameplace", Firstnameplace);
    b.field("Lastnameplace", Lastnameplace);
    b.field("Phonenumberplace", Phonenumberplace);
    b.field("Emailplace", Emailplace);
    b.field("completebtn", completebtn);
    b.field("completeadress", completeadress);
    b.field("staticphone", staticphone);
    b.field("address", address);
    b.field("addressBox", addressBox);
    b.field("codeposti", codeposti);
    b.field("staticphoneplace", staticphoneplace);
    b.field("addressplace", addressplace);
    b.field("codepostiplace", codepostiplace);
    b.field("statetxt", statetxt);
    b.field("citytxt", citytxt);
    b.field("statetxtolace", statetxtolace);
    b.field("statetxtolacema", statetxtolacema);
    b.field("citytxtplace", citytxtplace);
    b.field("citytxtplacema", citytxtplacema);
    b.field("addressbtn", addressbtn);
    b.field("stateobj", stateobj);
    b.field("statecontianer", statecontianer);
    b.field("cityobj", cityobj);
    b.field("citycontianer", citycontianer);
    // Bound as a value because it is plain text with a default, while the entries around it are
    // pointers to scene objects.
    b.value("shopitemprefab", shopitemprefab);
    b.field("usertxt", usertxt);
    b.field("usertxtcomplete", usertxtcomplete);
    b.field("userAddress", userAddress);
    b.field("phonetxt", phonetxt);
    b.field("phonetxtcpmplete", phonetxtcpmplete);
    b.field("phoneAddress", phoneAddress);
    b.field("errorFirstName", errorFirstName);
    b.field("errorLastName", errorLastName);
    b.field("errorEmail", errorEmail);
    b.field("inValidFirstName", inValidFirstName);
    b.field("inValidLastName", inValidLastName);
    b.field("inValidEmail", inValidEmail);
    b.field("errorStaticphone", errorStaticphone);
    b.field("inValidStaticPhone", inValidStaticPhone);
    b.field("errorState", errorState);
    b.field("errorCity", errorCity);
    b.field("errorAddress", errorAddress);
    b.field("errorPostal", errorPostal);
    b.field("inValidPostal", inValidPostal);
    b.field("panelError", panelError);
    b.field("confirmEdit", confirmEdit);
    b.field("panellerror", panellerror);
    b.field("loding", loding);
    b.field("script", script);

    // These names are the entry points a button can call. The three post...register,
    // post...address and picker actions only start tasks, so they return before the server has
    // answered.
    b.action("UpdateInformation", [this] { UpdateInformation(); });
    b.action("completbtn", [this] { completbtn(); });
    b.action("setaddresss", [this] { setaddresss(); });
    b.action("poststate", [this] { poststate(); });
    b.action("postcity", [this] { postcity(); });
    b.action("postcompleteregister", [this] { postcompleteregister(); });
    b.action("postcompleteaddress", [this] { postcompleteaddress(); });
    b.action("changelng", [this] { changelng(); });
}

// The postal address can sit in two places: the scrollable field on addressBox wins, and the plain
// address input is used when the box or its field is absent. The form watch and the address save
// both read through here, so they judge the same text.
std::string update::addressText() const {
    auto* view = addressBox ? addressBox->get<platform::widgets::UIScrollableInputField>() : nullptr;
    return view ? view->TextToDisplay() : textOf(address);
}

// Writes to the same place addressText reads from, by the same choice, so a text set here is the
// one read back later.
void update::setAddressText(const std::string& text) {
    if (auto* view = addressBox ? addressBox->get<platform::widgets::UIScrollableInputField>() : nullptr)
        view->setTextToDisplay(text);
    else
        setText(address, text);
}

// The labels have to be read before the form watch runs, because everyFrame overwrites both button
// texts and would otherwise have nothing to put back when a form is no longer full.
void update::start() {
    if (auto* t = textAt(completebtn, "0")) completeLabel_ = t->text;
    if (auto* t = textAt(addressbtn, "0")) addressLabel_ = t->text;
    chainDone(Firstname, Lastname);
    chainDone(Lastname, Email);
    chainDone(address, codeposti);
}

// Covers the marks of both forms at once, so callers need not know which form is open.
void update::hideMarks() {
    hide({errorFirstName, errorLastName, errorEmail, inValidFirstName, inValidLastName, inValidEmail,
          errorStaticphone, inValidStaticPhone, errorState, errorCity, errorAddress, errorPostal, inValidPostal});
}

// Derives labels, captions and marks from what the inputs hold at this moment. Code that changes
// an input, such as completbtn or a picker, therefore has no display state of its own to update.
void update::everyFrame() {
    auto filled = [](const platform::InputField* f) { return chars(f) > 0; };

    // All four inputs must hold text for the edit label; with three of four filled the button
    // keeps the label read in start.
    const bool profileFilled = filled(Email) && filled(Firstname) && filled(Lastname) && filled(Phonenumber);
    setText(textAt(completebtn, "0"), profileFilled ? std::string(msg::kEditInformation) : completeLabel_);
    const bool addressFilled =
        !addressText().empty() && filled(citytxt) && filled(statetxt) && filled(codeposti) && filled(staticphone);
    setText(textAt(addressbtn, "0"), addressFilled ? std::string(msg::kEditInformation) : addressLabel_);

    // These nodes appear once their input has text, the reverse of a usual placeholder.
    setShown(Firstnameplace, filled(Firstname));
    setShown(Lastnameplace, filled(Lastname));
    setShown(Phonenumberplace, filled(Phonenumber));
    setShown(Emailplace, filled(Email));
    setShown(staticphoneplace, filled(staticphone));
    setShown(addressplace, !addressText().empty());
    setShown(codepostiplace, filled(codeposti));
    // Province and city each have a pair of nodes of which one is shown at a time: the ...ma node
    // while the input is empty, the other once it is filled.
    const bool hasState = filled(statetxt), hasCity = filled(citytxt);
    setShown(statetxtolacema, !hasState);
    setShown(statetxtolace, hasState);
    // Province and city are filled by a pick and are not in the editing list below, so their marks
    // are cleared here as soon as a value is present.
    if (hasState) setShown(errorState, false);
    setShown(citytxtplacema, !hasCity);
    setShown(citytxtplace, hasCity);
    if (hasCity) setShown(errorCity, false);

    // Editing any one of these inputs clears the marks of both forms, not just the mark beside
    // that input.
    if (editing({Firstname, Lastname, Email, staticphone, address, codeposti})) hideMarks();
}

// The space is always added, so with neither name stored the result is a single space, not an
// empty string.
std::string update::fullName() { return prefs().getString("fname") + " " + prefs().getString("lname"); }

void update::UpdateInformation() {
    // The store keeps the phone number under "username"; the profile save writes it there too.
    const std::string name = fullName(), phone = prefs().getString("username");
    setText(usertxt, name);
    setText(usertxtcomplete, name);
    setText(userAddress, name);
    setText(phonetxt, phone);
    setText(phonetxtcpmplete, phone);
    setText(phoneAddress, phone);
    // From here on the address form is filled, from the keys the address save writes. The profile
    // inputs are left to completbtn.
    setText(staticphone, prefs().getString("upro_tell"));
    setText(statetxt, prefs().getString("state_name"));
    setText(citytxt, prefs().getString("city_name"));
    setAddressText(prefs().getString("address"));
    setText(codeposti, prefs().getString("code_posti"));
}

// Refills the form from the store at each opening, so edits that were typed but not saved are
// dropped.
void update::completbtn() {
    setText(Firstname, prefs().getString("fname"));
    setText(Lastname, prefs().getString("lname"));
    setText(Phonenumber, prefs().getString("username"));
    setText(Email, prefs().getString("email"));
    setShown(completeinformation, true);
}

// "false" makes checkoutAddressSaved confirm the save here instead of going back to the checkout.
// The address inputs keep what they hold; UpdateInformation is what fills them.
void update::setaddresss() {
    prefs().setString("resumbuy", "false");
    setShown(completeadress, true);
}

void update::changelng() {
    prefs().setString("regien", "save");
    app().scenes().open("regioen");
}

void update::postcompleteregister() { startTask("fieldupdateregister", fieldupdateregister()); }

// The account texts after a save; the profile form's own name line is hidden.
void update::showSummary() {
    // Reads the store, not the inputs, so a save must write its new values before calling this.
    const std::string name = fullName(), phone = prefs().getString("username");
    setText(userAddress, name);
    setText(usertxt, name);
    setText(phoneAddress, phone);
    setText(phonetxt, phone);
}

// Checks the form, sends it and stores the values only after the server accepts them; a refused or
// unreadable reply leaves the stored profile as it was.
platform::Task update::fieldupdateregister() {
    const std::size_t F = chars(Firstname), L = chars(Lastname);
    const std::string E = textOf(Email);
    EmailValid = isAcceptedEmail(E);
    // The conditions are worked out while the array is built, so EmailValid must be set first.
    // Order matters to a reader of the rules: an empty name satisfies both F == 0 and F <= 2, and
    // the empty case with its own message stands first. A name of 2 characters is refused, one of
    // 3 passes.
    const FormRule rules[] = {
        {F == 0 && L == 0 && E.empty(), {errorFirstName, errorLastName, errorEmail}, msg::kFillAll},
        {F == 0, {errorFirstName}, msg::kEnterName},
        {F <= 2, {errorFirstName, inValidFirstName}},
        {L == 0, {errorLastName}, msg::kEnterLastName},
        {L <= 2, {errorLastName, inValidLastName}},
        {E.empty(), {errorEmail}, msg::kEnterEmail},
        {!EmailValid, {errorEmail, inValidEmail}},
    };
    if (!formPasses(rules, panelError)) co_return;

    setShown(loding, true);
    // Copied before the request, since the inputs can change while the coroutine waits and these
    // locals keep what was sent.
    const std::string phone = textOf(Phonenumber), fname = textOf(Firstname), lname = textOf(Lastname);
    auto& p = prefs();
    // The address save posts to the same path with the address fields added; they are left out
    // here. The password and user id come from the store, not from the form.
    FormFields fields{{"newphone", phone},          {"email", E},
                      {"fname", fname},             {"lname", lname},
                      {"reg_id", p.getString("regid")}, {"password", p.getString("password")},
                      {"user_id", p.getString("userid")}};
    ServerReply reply = co_await ServerRequest(*this, "/register", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    // A reply that cannot be parsed is reported through panelError, while a readable refusal below
    // opens panellerror.
    if (!data) {
        requestFailed(loding, panelError);
        co_return;
    }
    // This is the status text inside the reply body, compared as a string, not the HTTP status
    // code.
    if (data->status != "200") {
        setShown(loding, false);
        setShown(panellerror, true);
        co_return;
    }
    // What was sent and accepted, not what the inputs hold by now.
    p.setString("fname", fname);
    p.setString("lname", lname);
    p.setString("email", E);
    p.setString("username", phone);
    // Has to follow the four writes above, because both showSummary and fullName read the store.
    showSummary();
    setText(usertxtcomplete, fullName());
    if (usertxtcomplete) usertxtcomplete->node().setActive(false);
    setShown(loding, false);
    showMessage(confirmEdit, msg::kProfileSaved);
}

}  // namespace shop
