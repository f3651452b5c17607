// A shop that keeps the SMS code to itself answers the code request with an empty code;
// the typed code then goes to the shop as "token" and its answer decides, with the same
// marks as the local check.
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

// Registration and recovery share this one code screen, so the same three paths serve both.
const std::string kCode = P + "forgotsms/card/code/field";
const std::string kRight = P + "forgotsms/card/right";
const std::string kWrong = P + "forgotsms/card/wrong";

// Both flows are brought to the code screen with an empty code in the reply, so there is nothing
// on the phone to compare with. Recovery then asks the shop as soon as a full code is typed, while
// registration carries the code along and learns the verdict with the account request.
struct ShopCheckedCode : MainScene {
    // The number is sent on `numberForm`; the shop answers "200" with no code.
    void codeScreen(const char* entry, const char* numberForm) {
        showSubPanel(1);
        // The arguments are pieces of paths: "card/forgot" and "forgotPassField" give the login
        // form's forgot link and the recovery number form, while "register" serves as both in the
        // other flow.
        tap(P + "login/" + entry);
        type(P + numberForm + "/card/phone/field", "09351112233");
        tap(P + numberForm + "/send");
        answer("/sendsms", reply("200", ""));
        // Passes the half-second delay before the code screen replaces the number form.
        f.run(0.6);
        ASSERT_TRUE(active(P + "forgotsms"));
    }
    void recoveryCodeScreen() { codeScreen("card/forgot", "forgotPassField"); }
    void registrationCodeScreen() { codeScreen("register", "register"); }
};

TEST_F(ShopCheckedCode, RecoverySendsTheTypedCodeOnceAndTheShopsRefusalMarksItWrong) {
    recoveryCodeScreen();
    type(kCode, "1234");
    f.frames(3);
    EXPECT_EQ(countTo("/login"), 0) << "four characters are no code yet";
    type(kCode, "12345");
    // The typed code is looked at as frames pass, so several frames with the same five characters
    // would expose a repeated request.
    f.frames(5);
    ASSERT_EQ(countTo("/login"), 1) << "one check per typed code, however many frames pass";
    auto r = f.transport.requestsTo("/login").back();
    EXPECT_EQ(r.field("phone"), "09351112233");
    EXPECT_EQ(r.field("token"), "12345");
    EXPECT_EQ(r.field("password"), "");
    EXPECT_TRUE(loadingShown());
    // Until the shop has answered, the code is neither right nor wrong.
    EXPECT_FALSE(active(kRight));
    EXPECT_FALSE(active(kWrong));

    answer("/login", reply("403"));
    // The refused code stays in the field for three more frames, which must not trigger another
    // check.
    f.frames(3);
    EXPECT_FALSE(active(kRight));
    EXPECT_TRUE(active(kWrong));
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(active(P + "forgotsms")) << "the customer stays on the code screen";
    EXPECT_EQ(countTo("/login"), 1) << "a refused code is not sent again";

    type(kCode, "1234");
    f.frames();
    EXPECT_FALSE(active(kWrong)) << "an incomplete code hides both marks again";
}

TEST_F(ShopCheckedCode, RecoveryAcceptedByTheShopOpensTheNewPasswordFormWithTheProfile) {
    recoveryCodeScreen();
    type(kCode, "54321");
    f.frames();
    answer("/login", reply("200", profile()));
    f.frames();
    EXPECT_TRUE(active(kRight));
    EXPECT_FALSE(active(kWrong));
    EXPECT_TRUE(loadingShown());
    // The right mark comes with the reply, but the new-password form opens only after the
    // half-second delay.
    f.run(0.6);
    EXPECT_TRUE(active(P + "newpass"));
    EXPECT_FALSE(active(P + "forgotsms"));
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(f.prefs.getString("userid"), "42");
    EXPECT_EQ(f.prefs.getString("postal"), "1234567890");
    // The profile is already stored, yet the customer does not count as logged in at this point.
    EXPECT_NE(f.prefs.getString("login"), "true");
    EXPECT_EQ(countTo("/login"), 1) << "the accepted code was the login by code; it is not sent twice";
}

TEST_F(ShopCheckedCode, RecoveryCheckOfflineOrUnreadableEndsTheWait) {
    recoveryCodeScreen();
    type(kCode, "54321");
    f.frames();
    answerOffline("/login", reply("200", profile()));
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(active(kRight));
    EXPECT_FALSE(active(kWrong));
    // The network is made reachable again so that the unchanged code has a chance to be resent;
    // the count of 1 shows that it is not.
    f.network.setReachable(true);
    f.frames(3);
    EXPECT_EQ(countTo("/login"), 1);
    // Only the last digit differs, and that makes it a new code with a check of its own.
    type(kCode, "54322");
    f.frames();
    ASSERT_EQ(countTo("/login"), 2) << "an edited code is checked";
    // A body that is not JSON ends the wait with the try-again message.
    answer("/login", "<html>502</html>");
    f.frames();
    EXPECT_FALSE(loadingShown());
    expectMessage("درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.");
}

TEST_F(ShopCheckedCode, RegistrationSendsTheTypedCodeWithTheAccountAndARefusalReturnsToTheCode) {
    registrationCodeScreen();
    type(kCode, "77777");
    // With no code to compare, any five characters lead on to the completion form, and the shop is
    // not asked yet.
    f.run(0.6);
    ASSERT_TRUE(active(P + "complete"));
    EXPECT_EQ(countTo("/login"), 0);
    const std::string c = P + "complete/contentscroll/";
    type(c + "card/firstname/field", "سارا");
    type(c + "card/password/field", "secret1");
    type(c + "card/repeat/field", "secret1");
    tap(c + "registerbtn");
    EXPECT_EQ(f.transport.requestsTo("/register").back().field("token"), "77777");

    // The same status 403 that refuses a code in recovery here sends the customer back from the
    // completion form, with the wrong mark up and no message.
    answer("/register", reply("403"));
    f.run(0.6);
    EXPECT_FALSE(active(P + "complete"));
    EXPECT_TRUE(active(P + "forgotsms"));
    EXPECT_TRUE(active(kWrong)) << "the shop's refusal reads as a wrong code";
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(messageShown());

    type(kCode, "77778");
    f.run(0.6);
    ASSERT_TRUE(active(P + "complete"));
    EXPECT_EQ(text(c + "card/firstname/field"), "سارا") << "the completion form kept its input";
    // Name and passwords are not typed again: the form still holds them, and only the token
    // changes, from 77777 to 77778.
    tap(c + "registerbtn");
    EXPECT_EQ(f.transport.requestsTo("/register").back().field("token"), "77778");
    answer("/register", reply("200", profile()));
    f.frames();
    EXPECT_EQ(countTo("/login"), 1) << "the automatic login follows the account";
}

TEST_F(ShopCheckedCode, ACodeInTheReplyIsStillComparedOnThePhone) {
    // The steps are spelled out because codeScreen answers with an empty code, and this test needs
    // a real one in the reply.
    showSubPanel(1);
    tap(P + "login/card/forgot");
    type(P + "forgotPassField/card/phone/field", "09351112233");
    tap(P + "forgotPassField/send");
    answer("/sendsms", reply("200", "31337"));
    f.run(0.6);
    type(kCode, "12345");
    f.frames(3);
    EXPECT_TRUE(active(kWrong));
    EXPECT_EQ(countTo("/login"), 0) << "the phone decides; nothing is sent for a wrong code";
}

}  // namespace
