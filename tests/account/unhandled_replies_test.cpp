// Every account request that covers its form with the loading indicator, answered with a
// reply its flow has no branch for: the indicator must go and the customer must read the
// try-again message, never a form left covered for good.
#include "tests/account/account_fixture.h"

#include <functional>

using namespace account_test;

namespace {

// One way of getting a request under way. `reach` starts from a fresh main scene and must stop
// with the request unanswered and the loading indicator up; the test asserts both before it
// replies. `name` becomes part of the test's name.
struct Request {
    const char* name;
    const char* path;  // the request the flow is waiting on once `reach` is done
    std::function<void(MainScene&)> reach;
};

// `body` is handed over as the raw reply text, so it can be something that is not valid JSON.
struct Reply {
    const char* name;
    std::string body;
    bool onlyForCodes;  // a status the other requests already refuse with their own message
};

// Sets up a logged-in customer directly in the preferences and panels. No login request is sent,
// so the request under test is the first one these flows make.
void loggedIn(MainScene& s) {
    s.f.prefs.setString("fname", "سارا");
    s.f.prefs.setString("lname", "احمدی");
    s.f.prefs.setString("email", "sara@shop.ir");
    s.f.prefs.setString("regid", "desktopclient");
    s.f.prefs.setString("userid", "42");
    // The password change types this same value as the current password; the two must stay equal
    // for its request to go out.
    s.f.prefs.setString("password", "oldpass");
    s.f.prefs.setString("username", "09121234567");
    s.f.prefs.setString("stateid", "8");
    s.setActive("canvas/content/account", true);
    s.setActive(A + "loginregister", false);
    s.setActive(A + "accountmenu", true);
}

// Goes through either flow up to the form after the code. The shop's reply and the typed code are
// the same, so the phone accepts it by itself. Both waits of 0.6 seconds pass a half-second delay:
// first the one before the code screen, then the one before the next form.
void codeAccepted(MainScene& s, const char* entry, const char* numberForm, const char* code) {
    s.showSubPanel(1);
    s.tap(P + "login/" + entry);
    s.type(P + numberForm + "/card/phone/field", "09351112233");
    s.tap(P + numberForm + "/send");
    s.answer("/sendsms", reply("200", code));
    s.f.run(0.6);
    s.type(P + "forgotsms/card/code/field", code);
    s.f.run(0.6);
}

// Leaves the account request waiting. The new-account entry uses it as it stands, and the login
// after registration builds on it by answering that request.
void registrationSent(MainScene& s) {
    codeAccepted(s, "register", "register", "48213");
    const std::string c = P + "complete/contentscroll/";
    s.type(c + "card/firstname/field", "سارا");
    s.type(c + "card/password/field", "secret1");
    s.type(c + "card/repeat/field", "secret1");
    s.tap(c + "registerbtn");
}

const Request kRequests[] = {
    {"Login", "/login",
     [](MainScene& s) {
         s.showSubPanel(1);
         s.type(P + "login/card/phone/field", "09121234567");
         s.type(P + "login/card/password/field", "secret1");
         s.tap(P + "login/loginbtn");
     }},
    {"RegistrationCode", "/sendsms",
     [](MainScene& s) {
         s.showSubPanel(1);
         s.tap(P + "login/register");
         s.type(P + "register/card/phone/field", "09351112233");
         s.tap(P + "register/send");
     }},
    {"RecoveryCode", "/sendsms",
     [](MainScene& s) {
         s.showSubPanel(1);
         s.tap(P + "login/card/forgot");
         s.type(P + "forgotPassField/card/phone/field", "09351112233");
         s.tap(P + "forgotPassField/send");
     }},
    {"ShopCheckedRecoveryCode", "/login",
     [](MainScene& s) {
         // The shop keeps the code: the typed one goes to it as the login by code.
         s.showSubPanel(1);
         s.tap(P + "login/card/forgot");
         s.type(P + "forgotPassField/card/phone/field", "09351112233");
         s.tap(P + "forgotPassField/send");
         // The empty code is what makes the phone ask the shop. With a code in the reply, the
         // typed one would be compared locally and a mismatch would send nothing.
         s.answer("/sendsms", reply("200", ""));
         s.f.run(0.6);
         s.type(P + "forgotsms/card/code/field", "31337");
         s.f.frames();
     }},
    {"NewAccount", "/register", registrationSent},
    {"LoginAfterRegistration", "/login",
     [](MainScene& s) {
         registrationSent(s);
         // Accepting the account sets off the automatic login, so the request now waiting is
         // "/login" and no longer "/register".
         s.answer("/register", reply("200", profile()));
         s.f.frames();
     }},
    {"NewPassword", "/register",
     [](MainScene& s) {
         // The accepted recovery code also sends a login by code, which stays unanswered here. The
         // request this entry waits for is the one the save button sends.
         codeAccepted(s, "card/forgot", "forgotPassField", "31337");
         s.type(P + "newpass/card/password/field", "n3wpass");
         s.type(P + "newpass/card/repeat/field", "n3wpass");
         s.tap(P + "newpass/save");
     }},
    {"PasswordChange", "register",
     [](MainScene& s) {
         loggedIn(s);
         s.tap(A + "accountmenu/menu/password");
         s.f.frames();
         const std::string w = A + "newpassword/card/";
         s.type(w + "current/field", "oldpass");
         s.type(w + "new/field", "n3wpass");
         s.type(w + "confirm/field", "n3wpass");
         s.tap(A + "newpassword/confirmbtn");
     }},
    {"Profile", "/register",
     [](MainScene& s) {
         loggedIn(s);
         s.tap(A + "accountmenu/menu/profile");
         s.f.frames();
         const std::string c = A + "completeinformation/";
         s.type(c + "card/firstname/field", "مریم");
         s.type(c + "card/lastname/field", "کریمی");
         s.type(c + "card/email/field", "maryam@shop.ir");
         s.tap(c + "save");
     }},
    {"Address", "/register",
     [](MainScene& s) {
         loggedIn(s);
         s.tap(A + "accountmenu/menu/address");
         s.f.frames();
         const std::string d = A + "addressac/";
         // Every field is given a value before saving. State and city are typed straight into
         // their fields instead of being chosen from the pickers.
         s.type(d + "card/staticphone/field", "02188776655");
         s.type(d + "card/state/field", "تهران");
         s.type(d + "card/city/field", "تهران");
         s.type(d + "card/address/field", "خیابان آزادی، پلاک ۱۲");
         s.type(d + "card/codeposti/field", "1234567890");
         s.tap(d + "save");
     }},
};

// The first three bodies cannot be read as a reply at all: nothing, a web page, and JSON that
// breaks off inside a string. The last two are well formed and differ only in their status.
const Reply kReplies[] = {
    {"EmptyBody", "", false},
    {"HtmlPage", "<html><body><h1>502 Bad Gateway</h1></body></html>", false},
    {"CutShort", "{\"status\":\"20", false},
    {"UnlistedStatus422", reply("422", ""), true},
    {"UnlistedStatus500", reply("500", ""), true},
};

// Joins the scene fixture with the parameter access that TEST_P needs, so `reach` can be given the
// test object itself.
struct UnhandledReply : MainScene, ::testing::WithParamInterface<std::tuple<Request, Reply>> {};

TEST_P(UnhandledReply, EndsTheWaitWithTheTryAgainMessage) {
    const auto& [request, answerWith] = GetParam();
    request.reach(*this);
    ASSERT_TRUE(loadingShown()) << "the request is under way";
    // Taken before the reply, so the last check can tell a repeated request from those the flow
    // needed to get this far.
    const int sent = countTo(request.path);
    ASSERT_GT(sent, 0);
    // Makes sure the message read at the end was caused by this reply and not left over from the
    // steps before.
    dismissMessage();
    answer(request.path, answerWith.body);
    // One second is twice the half-second delay with which these flows show an outcome.
    f.run(1);
    EXPECT_FALSE(loadingShown());
    expectMessage("درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.");
    EXPECT_EQ(countTo(request.path), sent) << "nothing is sent again by itself";
}

// Pairs each request with the three unreadable bodies, and the two code requests with the unlisted
// statuses as well: 10 × 3 + 2 × 2 = 34 tests. The path is turned into a std::string so that its
// text is compared and not two pointers.
std::vector<std::tuple<Request, Reply>> everyPair() {
    std::vector<std::tuple<Request, Reply>> pairs;
    for (const Request& r : kRequests)
        for (const Reply& a : kReplies)
            if (!a.onlyForCodes || std::string(r.path) == "/sendsms") pairs.emplace_back(r, a);
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(AccountRequests, UnhandledReply, ::testing::ValuesIn(everyPair()),
                         [](const auto& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, such as "Login_EmptyBody". New table entries must
                             // therefore have names without spaces or dashes.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
