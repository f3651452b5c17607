// Login: the form's checks, the login request and its outcomes, the remembered login
// at every start of "main", the eye toggles and the form's frame watch.
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

// P already ends in "/", so these append directly. The "error" nodes are the marks beside the
// fields; the tests read whether they are active.
const std::string kPhone = P + "login/card/phone/field";
const std::string kPassword = P + "login/card/password/field";
const std::string kPhoneMark = P + "login/card/phone/error";
const std::string kPasswordMark = P + "login/card/password/error";

// Sends the form through its real button, so whatever the scene file binds to "loginbtn" runs as
// it would for a customer.
struct LoginForm : MainScene {
    void submit(const std::string& phone, const std::string& password) {
        // Panel 1 holds the login form; showing it also hides the other five and opens the account
        // tab.
        showSubPanel(1);
        type(kPhone, phone);
        type(kPassword, password);
        tap(P + "login/loginbtn");
    }
};

// Pins the order as well as the outcomes: "0912123456" with no password marks only the password,
// because the empty checks come before the length check that would refuse ten digits.
TEST_F(LoginForm, ChecksRunInOrderAndTheFirstFailingRowWins) {
    struct Case {
        std::string phone, password;
        bool phoneMark, passwordMark;
        std::string message;  // "" : no message panel
    } cases[] = {
        {"", "", true, true, "لطفا شماره موبایل و کلمه عبور خود را وارد نمایید."},
        {"", "abc", true, false, "لطفا شماره موبایل خود را وارد نمایید."},
        {"0912123456", "", false, true, "لطفا کلمه عبور خود را وارد نمایید."},
        {"09121234567", "", false, true, "لطفا کلمه عبور خود را وارد نمایید."},
        {"0912", "secret", true, true, "شماره موبایل یا کلمه عبور وارد شده صحیح نمی باشد."},
        // Ten digits are one too few.
        {"0912123456", "secret", true, true, "شماره موبایل یا کلمه عبور وارد شده صحیح نمی باشد."},
        {"09121234567", "abcd", true, true, "شماره موبایل یا کلمه عبور وارد شده صحیح نمی باشد."},
        {"091212345678", "abcd", true, true, "شماره موبایل یا کلمه عبور وارد شده صحیح نمی باشد."},
        // Too long a number with a good password matches no row.
        {"091212345678", "secret", false, false, ""},
    };
    // Rejections leave marks and message standing, so each case clears them first; otherwise a row
    // could pass on what the previous one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone + " / " + c.password);
        setActive(kPhoneMark, false);
        setActive(kPasswordMark, false);
        dismissMessage();
        // Emptied each time so that the "2" expected below must have been written by this very
        // tap.
        f.prefs.setString("firsttime", "");
        submit(c.phone, c.password);
        EXPECT_EQ(active(kPhoneMark), c.phoneMark);
        EXPECT_EQ(active(kPasswordMark), c.passwordMark);
        expectMessage(c.message);
        EXPECT_FALSE(loadingShown());
        EXPECT_EQ(f.prefs.getString("firsttime"), "2") << "the button marks the AR help even when rejected";
    }
    // Counted once after the loop, so it covers all nine cases, including the last, which shows no
    // message and yet sends no request.
    EXPECT_EQ(countTo("/login"), 0);
}

// The shortest pair that is sent: the table above refuses ten digits, and also eleven digits with
// the four characters "abcd".
TEST_F(LoginForm, ElevenDigitsAndFiveCharactersSendTheTypedCredentials) {
    submit("09121234567", "12345");
    EXPECT_TRUE(loadingShown());
    ASSERT_EQ(countTo("/login"), 1);
    const auto r = f.transport.requestsTo("/login").back();
    // The double slash is expected: the stored "url" ends in "/" and the request path begins with
    // one.
    EXPECT_EQ(r.url, "https://shop.test/api//login");
    auto fields = r.fields();
    // The credentials are checked by position, third and fourth of four, so adding or reordering
    // form fields breaks this test.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"phone", "09121234567"}));
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"password", "12345"}));
}

TEST_F(LoginForm, SuccessStoresTheProfileAndReopensMainLoggedIn) {
    // A stale id is planted to prove that a form login overwrites it with the profile's "8"; the
    // remembered login, tested further down, leaves the ids alone.
    f.prefs.setString("stateid", "old");
    submit("09121234567", "s3cret!");
    answer("/login", reply("200", profile()));
    f.frames();
    EXPECT_EQ(f.prefs.getString("login"), "true");
    EXPECT_EQ(f.prefs.getString("fname"), "سارا");
    EXPECT_EQ(f.prefs.getString("lname"), "احمدی");
    EXPECT_EQ(f.prefs.getString("stateid"), "8");
    EXPECT_EQ(f.prefs.getString("cityid"), "301");
    EXPECT_EQ(f.prefs.getString("state_name"), "تهران");
    EXPECT_EQ(f.prefs.getString("city_name"), "تهران");
    EXPECT_EQ(f.prefs.getString("address"), "خیابان آزادی، پلاک ۱۲");
    EXPECT_EQ(f.prefs.getString("email"), "sara@shop.ir");
    EXPECT_EQ(f.prefs.getString("username"), "09121234567");
    EXPECT_EQ(f.prefs.getString("userid"), "42");
    EXPECT_EQ(f.prefs.getString("regid"), "desktopclient");
    EXPECT_EQ(f.prefs.getString("upro_tell"), "02188776655");
    EXPECT_EQ(f.prefs.getString("code_posti"), "1234567890");
    EXPECT_EQ(f.prefs.getString("phone"), "09121234567");
    // Read from the credential store, not from the preferences that hold the rest of the profile.
    EXPECT_EQ(f.credentials.get("password"), "s3cret!") << "the password goes to the credential store";
    // "main" was opened afresh: a new scene whose login inputs are empty.
    EXPECT_EQ(text(kPhone), "");
    EXPECT_EQ(text(kPassword), "");
}

// Calls the completion step directly and runs no frame afterwards, so the old scene is still there
// to inspect while "main" is only pending.
TEST_F(LoginForm, CompletionStepEmptiesTheInputsBeforeTheSceneIsReplaced) {
    showSubPanel(1);
    type(kPhone, "09121234567");
    type(kPassword, "secret");
    setActive(A + "loading", true);
    controller<shop::Login>().LoadingLogin();
    EXPECT_EQ(text(kPhone), "");
    EXPECT_EQ(text(kPassword), "");
    EXPECT_FALSE(active(A + "loginregister"));
    EXPECT_TRUE(active(A + "accountmenu"));
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(f.app->scenes().pending(), "main");
}

TEST_F(LoginForm, RejectionShowsTheMessageHalfASecondLater) {
    // The status is the one inside the JSON body; the transfer itself succeeds with 200 each time.
    // An empty status counts as a rejection too.
    for (std::string status : {"401", "500", ""}) {
        SCOPED_TRACE(status);
        dismissMessage();
        submit("09121234567", "wrongpass");
        answer("/login", reply(status));
        // The two runs straddle the half second: at 0.4 s the indicator still covers the form, at
        // 0.6 s the message has replaced it.
        f.run(0.4);
        EXPECT_TRUE(loadingShown());
        EXPECT_FALSE(messageShown());
        f.run(0.2);
        EXPECT_FALSE(loadingShown());
        EXPECT_TRUE(active(kPhoneMark));
        EXPECT_TRUE(active(kPasswordMark));
        EXPECT_EQ(messageText(), "شماره موبایل یا کلمه عبور وارد شده صحیح نمی باشد.");
        EXPECT_EQ(text(kPassword), "wrongpass") << "the inputs keep their text";
        EXPECT_NE(f.prefs.getString("login"), "true");
    }
}

// The network goes down before a perfectly good reply is delivered. The profile in it must be
// dropped, which the empty "userid" shows.
TEST_F(LoginForm, OfflineReplyShowsTheNoInternetPanelAndKeepsTheLoadingIndicator) {
    submit("09121234567", "secret");
    answerOffline("/login", reply("200", profile()));
    EXPECT_TRUE(active("canvas/panels/internet"));
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(f.prefs.getString("userid"), "");
}

// Unusable answers get the general error text, not the wrong-credentials one: an empty body, a
// page of HTML, JSON that is not an object, and JSON cut off in the middle.
TEST_F(LoginForm, MalformedOrBrokenRepliesLogNobodyIn) {
    for (std::string body : {"", "<html>502</html>", "[1,2]", "{\"status\": \"200\", \"data\": "}) {
        SCOPED_TRACE(body);
        dismissMessage();
        submit("09121234567", "secret");
        answer("/login", body);
        f.run(1);
        EXPECT_FALSE(loadingShown());
        expectMessage("درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.");
        EXPECT_EQ(f.sceneName(), "main");
        EXPECT_NE(f.prefs.getString("login"), "true");
    }
    dismissMessage();
    submit("09121234567", "secret");
    // Here the transfer itself fails and no body arrives; the customer sees the same message.
    f.transport.fail(pendingTo("/login"));
    f.run(1);
    expectMessage("درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.");
    EXPECT_NE(f.prefs.getString("login"), "true");
}

// The panel closes only when the network is back at the time of the tap, and no login request is
// sent on either tap.
TEST_F(LoginForm, RetryOnlyRetestsTheNetwork) {
    setActive("canvas/panels/internet", true);
    f.network.setReachable(false);
    tap("canvas/panels/internet/card/retry");
    EXPECT_TRUE(active("canvas/panels/internet"));
    f.network.setReachable(true);
    tap("canvas/panels/internet/card/retry");
    EXPECT_FALSE(active("canvas/panels/internet"));
    EXPECT_EQ(countTo("/login"), 0);
}

// One field from each of three forms stands for the rest: focus in the register or new-password
// form also clears the login form's marks.
TEST_F(LoginForm, EditingAnyAccountInputHidesTheLoginMarks) {
    for (std::string field : {kPhone, P + "register/card/phone/field", P + "newpass/card/repeat/field"}) {
        SCOPED_TRACE(field);
        setActive(kPhoneMark, true);
        setActive(kPasswordMark, true);
        // Frames pass with nothing focused first, proving that the marks go because of the focus
        // and not merely with time.
        f.frames();
        EXPECT_TRUE(active(kPhoneMark));
        input(field).focus();
        f.frames();
        EXPECT_FALSE(active(kPhoneMark));
        EXPECT_FALSE(active(kPasswordMark));
        // Without this the field would still hold the focus when the next round sets the marks,
        // and they would vanish before the first check.
        input(field).blur();
    }
}

// submit() here is the keyboard's done key on one input, not the form's button.
TEST_F(LoginForm, DoneInTheNumberMovesTheFocusToThePassword) {
    input(kPhone).focus();
    input(kPhone).submit();
    EXPECT_FALSE(input(kPhone).focused());
    EXPECT_TRUE(input(kPassword).focused());
}

// Every masked field has two buttons, "show" and "hide", of which one is active at a time.
// Revealing also puts the focus in the field, so typing can go on.
TEST_F(LoginForm, EyeButtonsFlipMaskingAndTheirIconPair) {
    struct Case {
        std::string field, button;
    } cases[] = {
        {kPassword, P + "login/card/password/"},
        {P + "newpass/card/password/field", P + "newpass/card/password/"},
        {P + "newpass/card/repeat/field", P + "newpass/card/repeat/"},
        {P + "complete/contentscroll/card/password/field", P + "complete/contentscroll/card/password/"},
        {P + "complete/contentscroll/card/repeat/field", P + "complete/contentscroll/card/repeat/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(input(c.field).masked) << "password fields start masked";
        tap(c.button + "show");
        EXPECT_FALSE(input(c.field).masked);
        EXPECT_TRUE(input(c.field).focused());
        EXPECT_FALSE(active(c.button + "show"));
        EXPECT_TRUE(active(c.button + "hide"));
        tap(c.button + "hide");
        EXPECT_TRUE(input(c.field).masked);
        EXPECT_TRUE(active(c.button + "show"));
        EXPECT_FALSE(active(c.button + "hide"));
        input(c.field).blur();
    }
}

// Both entries lead into the same controller, told apart by its two flags and the "forgotpass"
// setting. Tapping register second checks that it also resets what the forgot entry had set.
TEST_F(LoginForm, EntryControlsRecordTheFlow) {
    tap(P + "login/card/forgot");
    EXPECT_EQ(f.prefs.getString("forgotpass"), "true");
    EXPECT_TRUE(controller<shop::forgot>().forgotcheck);
    EXPECT_FALSE(controller<shop::forgot>().registercheck);
    EXPECT_TRUE(active(P + "forgotPassField"));
    EXPECT_FALSE(active(P + "login"));
    showSubPanel(1);
    tap(P + "login/register");
    EXPECT_EQ(f.prefs.getString("forgotpass"), "false");
    EXPECT_TRUE(controller<shop::forgot>().registercheck);
    EXPECT_FALSE(controller<shop::forgot>().forgotcheck);
    EXPECT_TRUE(active(P + "register"));
}

TEST_F(LoginForm, BackControlsEmptyTheirForms) {
    type(kPhone, "0912");
    type(kPassword, "abc");
    setActive(kPhoneMark, true);
    // Invoked by class and operation name, so the test needs no path to a back button.
    f.app->scene()->behaviourByClass("backlogin")->invoke("loginInputClear");
    EXPECT_EQ(text(kPhone), "");
    EXPECT_EQ(text(kPassword), "");
    EXPECT_FALSE(active(kPhoneMark));
}

// ---- the remembered login ----

struct Remembered : MainScene {
    // Defaults that the derived fixtures change before calling this beforeOpen, which copies them
    // into the stores.
    std::string username = "09121234567";
    bool online = true;
    // Has to happen before "main" opens, because the replay runs in the scene's first frames,
    // inside SetUp.
    void beforeOpen() override {
        f.prefs.setString("username", username);
        // Planted in the preferences; the first test below finds it in the credential store after
        // the replay.
        f.prefs.setString("password", "keptpass");
        f.prefs.setString("login", "false");
        f.prefs.setString("stateid", "kept-state");
        f.prefs.setString("cityid", "kept-city");
        f.network.setReachable(online);
    }
};

TEST_F(Remembered, ReplaysTheStoredCredentialsAndSwitchesTheTabInPlace) {
    // Nothing has been tapped: this request comes from opening the scene.
    ASSERT_EQ(countTo("/login"), 1);
    const auto r = f.transport.requestsTo("/login").back();
    EXPECT_EQ(r.field("phone"), "09121234567");
    EXPECT_EQ(r.field("password"), "keptpass");
    answer("/login", reply("200", profile()));
    f.frames();
    EXPECT_EQ(f.prefs.getString("login"), "true");
    EXPECT_EQ(f.prefs.getString("userid"), "42");
    EXPECT_EQ(f.prefs.getString("email"), "sara@shop.ir");
    // The profile in the reply carries "8" and "301", so the kept values show that the ids were
    // skipped rather than rewritten with equal ones.
    EXPECT_EQ(f.prefs.getString("stateid"), "kept-state") << "the remembered login leaves the ids";
    EXPECT_EQ(f.prefs.getString("cityid"), "kept-city");
    EXPECT_EQ(f.credentials.get("password"), "keptpass");
    EXPECT_FALSE(active(A + "loginregister"));
    EXPECT_TRUE(active(A + "accountmenu"));
    EXPECT_EQ(text(A + "accountmenu/profile/name"), "سارا احمدی") << "the account view is filled";
    EXPECT_EQ(text(A + "accountmenu/profile/phone"), "09121234567");
    EXPECT_EQ(text(A + "addressac/card/codeposti/field"), "1234567890");
    // Unlike a form login, which leaves "main" pending, the replay only swaps the two account
    // views.
    EXPECT_EQ(f.app->scenes().pending(), "") << "the scene is not reopened";
}

TEST_F(Remembered, ARejectedReplayShowsAndWritesNothing) {
    answer("/login", reply("403"));
    // Longer than the half second after which a rejected form login shows its message, so a late
    // message would be caught here.
    f.run(1);
    EXPECT_EQ(f.prefs.getString("login"), "false");
    EXPECT_EQ(f.prefs.getString("userid"), "");
    EXPECT_TRUE(active(A + "loginregister"));
    EXPECT_FALSE(messageShown());
    EXPECT_FALSE(active("canvas/panels/internet"));
}

TEST_F(Remembered, OfflineAtTheReplyShowsTheNoInternetPanel) {
    // The network was up when the scene opened, so the panel can only come from the check made
    // when the reply arrives.
    answerOffline("/login", reply("200", profile()));
    EXPECT_TRUE(active("canvas/panels/internet"));
    EXPECT_EQ(f.prefs.getString("login"), "false");
}

struct RememberedOffline : Remembered {
    void beforeOpen() override {
        // Set before the base call, which is what passes it on to the network.
        online = false;
        Remembered::beforeOpen();
    }
};

TEST_F(RememberedOffline, ShowsThePanelAtOnceAndStillSends) {
    EXPECT_TRUE(active("canvas/panels/internet")) << "shown whatever tab is open";
    // Being offline does not hold the request back; the panel and the sending are independent.
    EXPECT_EQ(countTo("/login"), 1);
}

struct NothingRemembered : Remembered {
    void beforeOpen() override {
        // An empty username alone means nothing is remembered; the stored password is still
        // planted by the base.
        username = "";
        online = false;
        Remembered::beforeOpen();
    }
};

TEST_F(NothingRemembered, SendsNothingButStillShowsTheOfflinePanel) {
    // A further second gives a delayed request the chance to appear before none is counted.
    f.run(1);
    EXPECT_EQ(countTo("/login"), 0);
    EXPECT_TRUE(active("canvas/panels/internet"));
}

}  // namespace
