/*
 * Resets the account forms when the customer leaves them, one handler per form, and quits the app
 * through exit. The two number forms do more than empty fields: they also go through
 * endWrongNumberWait, which clears a flag on the forgot behaviour and restores the send button.
 * That flag is reached through the script node, so it is shared with code outside this class.
 */
#include "account/backlogin.h"

#include "account/forgot.h"
#include "account/form_ui.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace shop {

using namespace account;

void backlogin::bind(platform::Binder& b) {
    b.field("phoneinputfield", phoneinputfield);
    b.field("passwordfield", passwordfield);
    b.field("errorusername", errorusername);
    b.field("errorpassword", errorpassword);
    b.field("phoneinputfieldregister", phoneinputfieldregister);
    b.field("errorusernameregister", errorusernameregister);
    // Optional marks a field the scene may leave out. The invalid mark, send button and countdown
    // line have it in both number forms; the other fields do not.
    b.field("inValidPhoneRegister", inValidPhoneRegister, platform::Binder::Optional);
    b.field("sendRegister", sendRegister, platform::Binder::Optional);
    b.field("resendtxtRegister", resendtxtRegister, platform::Binder::Optional);
    b.field("smsfield", smsfield);
    b.field("falseobject", falseobject);
    b.field("phoneinputfieldforgot", phoneinputfieldforgot);
    b.field("errorusernameforgot", errorusernameforgot);
    b.field("inValidPhoneForgot", inValidPhoneForgot, platform::Binder::Optional);
    b.field("sendForgot", sendForgot, platform::Binder::Optional);
    b.field("resendtxtForgot", resendtxtForgot, platform::Binder::Optional);
    b.field("newpasswordfield", newpasswordfield);
    b.field("newcompletepasswordfield", newcompletepasswordfield);
    b.field("errorpasswordnew", errorpasswordnew);
    b.field("errorcompletepasswordnew", errorcompletepasswordnew);
    b.field("script", script);

    b.action("exit", [this] { exit(); });
    b.action("loginInputClear", [this] { loginInputClear(); });
    b.action("registerInputClear", [this] { registerInputClear(); });
    b.action("smsInputClear", [this] { smsInputClear(); });
    b.action("forgotPassInputClear", [this] { forgotPassInputClear(); });
    b.action("newPassInputClear", [this] { newPassInputClear(); });
}

// Inside the class, exit names this method and not the C library function, so the action above
// ends in app().quit().
void backlogin::exit() { app().quit(); }

void backlogin::loginInputClear() {
    setText(phoneinputfield, "");
    setText(passwordfield, "");
    hide({errorusername, errorpassword});
}

// Leaving a number form ends the wrong-number wait. Its send button is made usable
// again too: with the wait flag gone nothing else would ever re-enable it in this scene.
void backlogin::endWrongNumberWait(platform::Button* send, platform::Node* countdownLine) {
    // One wrongCheck flag serves both number forms, so leaving either of them clears it. Without
    // the script node or a forgot component the flag step is skipped, but the button and the line
    // are still reset.
    if (script)
        if (auto* f = script->get<forgot>()) f->wrongCheck = false;
    setInteractable(send, true);
    setShown(countdownLine, false);
}

void backlogin::registerInputClear() {
    setText(phoneinputfieldregister, "");
    hide({errorusernameregister, inValidPhoneRegister});
    endWrongNumberWait(sendRegister, resendtxtRegister);
}

void backlogin::smsInputClear() {
    setText(smsfield, "");
    setShown(falseobject, false);
}

// Mirrors registerInputClear with the recovery form's own button and countdown line; a change to
// how the wait ends belongs in endWrongNumberWait, so both forms keep behaving alike.
void backlogin::forgotPassInputClear() {
    setText(phoneinputfieldforgot, "");
    hide({errorusernameforgot, inValidPhoneForgot});
    endWrongNumberWait(sendForgot, resendtxtForgot);
}

void backlogin::newPassInputClear() {
    setText(newpasswordfield, "");
    setText(newcompletepasswordfield, "");
    hide({errorpasswordnew, errorcompletepasswordnew});
}

}  // namespace shop
