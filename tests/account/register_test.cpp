// Registration: the number form and its code request, the completion form, the account
// request carrying the code and the automatic login that follows it.
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

const std::string kNumber = P + "register/card/phone/field";
const std::string kNumberMark = P + "register/card/phone/error";
const std::string kInvalidPhone = P + "register/card/invalidphone";
// The trailing slash lets child names be appended directly. The lift test at the end has to cut it
// off again to address the scroll node itself.
const std::string kC = P + "complete/contentscroll/";
const std::string kName = kC + "card/firstname/field";
const std::string kPass = kC + "card/password/field";
const std::string kRepeat = kC + "card/repeat/field";

// Every test starts on the number form. From there sendNumber goes as far as the code request,
// reachCompletion answers it and enters the code, and complete fills and submits the account form.
// Each helper relies on the screen the step before it has opened.
struct Registration : MainScene {
    void SetUp() override {
        MainScene::SetUp();
        showSubPanel(1);
        tap(P + "login/register");
    }
    // Leaves the reply to the caller, so a test can look at the waiting state first. It also
    // serves for numbers the form refuses, where no request goes out at all.
    void sendNumber(const std::string& number) {
        type(kNumber, number);
        tap(P + "register/send");
    }
    // Number sent and code accepted: the completion form is up.
    void reachCompletion() {
        sendNumber("09351112233");
        answer("/sendsms", reply("200", "48213"));
        // The switch to the code screen waits half a second after the reply, so 0.6 gets just past
        // it. Typing the code earlier would address a screen that is not up yet.
        f.run(0.6);
        type(P + "forgotsms/card/code/field", "48213");
        // Accepting the code has its own half-second delay before the completion form replaces the
        // code screen.
        f.run(0.6);
        // A fatal assertion needs a void function and leaves only this helper; the calling test
        // carries on after it.
        ASSERT_TRUE(active(P + "complete"));
    }
    void complete(const std::string& name, const std::string& pass, const std::string& repeat) {
        type(kName, name);
        type(kPass, pass);
        type(kRepeat, repeat);
        tap(kC + "registerbtn");
    }
};

TEST_F(Registration, NumberChecks) {
    // `mark` is the error sign at the field and `invalid` the separate invalid-number note. An
    // empty number raises only the mark and a message, while 1 or 10 digits raise both signs
    // without a text. The accepted length is 11.
    struct Case {
        std::string number;
        bool mark, invalid;
        std::string message;
    } cases[] = {
        {"", true, false, "ابتدا شماره موبایل خود را وارد نمایید."},
        {"0935111223", true, true, ""},
        {"1", true, true, ""},
        {"093511122334", false, false, ""},  // too long: nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // All cases run on one scene, so the signs are lowered by hand first. Otherwise those
        // raised for "1" could still be up when the 12-digit number, which expects neither, is
        // judged.
        setActive(kNumberMark, false);
        setActive(kInvalidPhone, false);
        dismissMessage();
        sendNumber(c.number);
        EXPECT_EQ(active(kNumberMark), c.mark);
        EXPECT_EQ(active(kInvalidPhone), c.invalid);
        expectMessage(c.message);
        EXPECT_FALSE(loadingShown());
    }
    // Counted once over all four cases: not even the too-long number, which gets no sign or
    // message, reaches the shop.
    EXPECT_EQ(countTo("/sendsms"), 0);
}

TEST_F(Registration, TheNumberFieldTakesDigitsOnly) {
    // Thirteen characters go in: eleven Persian digits, a dash and a space. The separators are
    // dropped and the digits become ASCII, which leaves the 11 characters the number check wants.
    type(kNumber, "۰۹۳۵-۱۱۱ ۲۲۳۳");
    EXPECT_EQ(text(kNumber), "09351112233");
}

TEST_F(Registration, CodeSentOpensTheCodeScreenAndKeepsTheCodeSecret) {
    sendNumber("09351112233");
    EXPECT_TRUE(loadingShown());
    const auto r = f.transport.requestsTo("/sendsms").back();
    EXPECT_EQ(r.field("phone"), "09351112233");
    // Registration asks with type "0"; the recovery flow sends the same request with "1".
    EXPECT_EQ(r.field("type"), "0");
    answer("/sendsms", reply("200", "48213"));
    f.frames();
    // Number and code are stored as soon as the reply is handled, before the screen changes. The
    // number goes to the preferences, the code to the credential store.
    EXPECT_EQ(f.prefs.getString("phone"), "09351112233");
    EXPECT_EQ(f.credentials.get("verifynumber"), "48213");
    EXPECT_EQ(text(P + "forgotsms/card/number"), "09351112233");
    EXPECT_TRUE(active(P + "register")) << "the switch waits half a second";
    f.run(0.55);
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(active(P + "register"));
    EXPECT_TRUE(active(P + "forgotsms"));
    EXPECT_EQ(text(P + "forgotsms/card/code/field"), "") << "the code is never shown";
}

TEST_F(Registration, CodeRequestFailures) {
    struct Case {
        std::string status;
        std::string message;
    } cases[] = {
        {"404", "شما قبلا ثبت نام کرده اید!"},
        {"400", "تعداد دفعات مجاز برای ارسال به اتمام رسیده است، لطفا کمی بعد مجددا تلاش نمایید."},
        // Statuses the flow does not list end the wait too.
        {"505", "درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید."},
        {"422", "درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        dismissMessage();
        setActive(A + "loading", false);
        // Empties the stored code so that the check below can tell whether this case's reply wrote
        // one. The failed replies carry "99999" for the same purpose.
        f.credentials.set("verifynumber", "");
        sendNumber("09351112233");
        answer("/sendsms", reply(c.status, "99999"));
        // The two runs bracket the half-second delay: at 0.4 the indicator must still cover the
        // form with no message up, and at 0.6 the outcome must be visible.
        f.run(0.4);
        EXPECT_TRUE(loadingShown()) << "the outcome waits half a second";
        EXPECT_FALSE(messageShown());
        f.run(0.2);
        EXPECT_EQ(f.credentials.get("verifynumber"), "") << "a failed reply's data is not kept";
        EXPECT_TRUE(active(P + "register"));
        expectMessage(c.message);
        EXPECT_FALSE(loadingShown());
    }
}

TEST_F(Registration, OfflineCodeReplyKeepsTheLoadingIndicator) {
    sendNumber("09351112233");
    // The reply itself is a good one with a code, yet it arrives while the network counts as
    // unreachable, so nothing of it may be stored. One second is twice the usual delay, which
    // rules out a late switch.
    answerOffline("/sendsms", reply("200", "48213"));
    f.run(1);
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(f.credentials.get("verifynumber"), "");
    EXPECT_TRUE(active(P + "register"));
}

TEST_F(Registration, CompletionChecks) {
    reachCompletion();
    const std::string nameMark = kC + "card/firstname/error", passMark = kC + "card/password/error",
                      repeatMark = kC + "card/repeat/error", badName = kC + "card/invalidname",
                      badPass = kC + "card/invalidpass";
    // `marks` names every sign that must be up; those left out must be down. The cases show the
    // limits: a name of two letters is refused and one of four passes, a password of four
    // characters is refused and one of six passes, and the repeat is compared with case, so
    // "secreT" does not match "secret".
    struct Case {
        std::string name, pass, repeat;
        std::vector<std::string> marks;
        std::string message;
    } cases[] = {
        {"", "", "", {nameMark, passMark, repeatMark}, "لطفا قسمت های خالی را تکمیل نمایید."},
        {"", "secret", "secret", {nameMark}, "لطفا نام خود را وارد نمایید."},
        {"سا", "secret", "secret", {nameMark, badName}, ""},
        {"سارا", "", "", {passMark}, "لطفا کلمه عبور خود را وارد نمایید."},
        {"سارا", "abcd", "abcd", {passMark, badPass}, ""},
        {"سارا", "secret", "", {repeatMark}, "لطفا کلمه عبور خود را مجددا وارد نمایید."},
        {"سارا", "secret", "secreT", {repeatMark}, "تکرار کلمه عبور با کلمه عبور یکسان نیست."},
    };
    const std::vector<std::string> all{nameMark, passMark, repeatMark, badName, badPass};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.pass + "/" + c.repeat);
        for (auto& m : all) setActive(m, false);
        dismissMessage();
        complete(c.name, c.pass, c.repeat);
        // Walks all five signs, not just the expected ones. For the two-letter name that means the
        // name mark and its note are up while the other three stay down.
        for (auto& m : all) {
            bool want = std::find(c.marks.begin(), c.marks.end(), m) != c.marks.end();
            EXPECT_EQ(active(m), want) << m;
        }
        expectMessage(c.message);
    }
    EXPECT_EQ(countTo("/register"), 0);
}

TEST_F(Registration, TheAccountRequestCarriesTheCodeAndIsFollowedByTheLogin) {
    // This value must come back as "reg_id" in the account request, so it is set before the form
    // is submitted.
    f.settings.set("regIdPlaceholder", "placeholderab");
    reachCompletion();
    complete("سارا", "s3cret", "s3cret");
    EXPECT_TRUE(loadingShown());
    ASSERT_EQ(countTo("/register"), 1);
    const auto r = f.transport.requestsTo("/register").back();
    EXPECT_EQ(r.url, "https://shop.test/api//register");
    // The order counts, because the vectors are compared element by element. Fields the form does
    // not ask for, such as email and address, are still expected, with empty values.
    std::vector<std::pair<std::string, std::string>> want{
        {"phone", "09351112233"}, {"email", ""},           {"fname", "سارا"},   {"lname", ""},
        {"reg_id", "placeholderab"}, {"password", "s3cret"}, {"address", ""},     {"postal", ""},
        {"state_ID", ""},         {"citys_ID", ""},        {"token", "48213"}};
    auto fields = r.fields();
    // The request starts with two more fields that are not compared, giving 11 + 2 = 13. The size
    // is asserted first so that stepping two past the beginning stays inside the vector.
    ASSERT_EQ(fields.size(), want.size() + 2);
    EXPECT_EQ(std::vector(fields.begin() + 2, fields.end()), want);

    EXPECT_EQ(countTo("/login"), 0) << "the login waits for the account";
    answer("/register", reply("200", profile()));
    f.frames();
    // The account reply alone triggers the login, without another tap, using the number and
    // password entered during registration.
    ASSERT_EQ(countTo("/login"), 1);
    EXPECT_EQ(f.transport.requestsTo("/login").back().field("phone"), "09351112233");
    EXPECT_EQ(f.transport.requestsTo("/login").back().field("password"), "s3cret");

    auto p = profile();
    // The login reply is given the registered number as its user name, which is the value expected
    // under "username" afterwards.
    p["uacc_username"] = "09351112233";
    answer("/login", reply("200", p));
    f.frames();
    EXPECT_EQ(f.prefs.getString("username"), "09351112233");
    EXPECT_EQ(f.prefs.getString("userid"), "42");
    EXPECT_EQ(f.prefs.getString("stateid"), "8");
    // The password is kept in the credential store once the login has succeeded; the refused login
    // in the next test leaves it empty.
    EXPECT_EQ(f.credentials.get("password"), "s3cret");
    EXPECT_NE(f.prefs.getString("login"), "true") << "completion waits half a second";
    f.run(0.55);
    EXPECT_EQ(f.prefs.getString("login"), "true");
    EXPECT_EQ(f.sceneName(), "main");
    EXPECT_TRUE(active(A + "loginregister")) << "a fresh main scene";
}

TEST_F(Registration, FailedAccountOrLoginShowTheRequestFailedMessage) {
    const std::string failed = "درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.";
    reachCompletion();
    complete("سارا", "s3cret", "s3cret");
    // First round: the account itself is refused. The three completion fields are marked and no
    // login follows.
    answer("/register", reply("409"));
    f.run(0.4);
    EXPECT_FALSE(messageShown()) << "the outcome waits half a second";
    f.run(0.2);
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(messageText(), failed);
    EXPECT_TRUE(active(kC + "card/firstname/error"));
    EXPECT_TRUE(active(kC + "card/password/error"));
    EXPECT_TRUE(active(kC + "card/repeat/error"));
    EXPECT_EQ(countTo("/login"), 0);

    // Second round on the same form. The first message has to go, or the check that nothing is
    // shown at 0.4 seconds would see the old one.
    dismissMessage();
    complete("سارا", "s3cret", "s3cret");
    answer("/register", reply("200", profile()));
    f.frames();
    answer("/login", reply("403"));
    f.run(0.4);
    EXPECT_FALSE(messageShown()) << "the outcome waits half a second";
    f.run(0.2);
    EXPECT_EQ(messageText(), failed);
    // A refused automatic login marks the phone field on the number form, which is not the form
    // the customer is on.
    EXPECT_TRUE(active(P + "register/card/phone/error"));
    EXPECT_NE(f.prefs.getString("login"), "true");
    EXPECT_EQ(f.credentials.get("password"), "");
}

TEST_F(Registration, DoneChainsTheCompletionInputsAndTheRepeatFieldLiftsTheForm) {
    reachCompletion();
    // The chain needs a focused starting field; each submit then hands the focus on, from name to
    // password to repeat.
    input(kName).focus();
    input(kName).submit();
    EXPECT_TRUE(input(kPass).focused());
    input(kPass).submit();
    EXPECT_TRUE(input(kRepeat).focused());
    f.frames();
    // The position is read after a frame step, both for the lift and for the return to 0 once the
    // repeat field loses the focus.
    EXPECT_EQ(node(kC.substr(0, kC.size() - 1))->rect.anchoredPosition.y, -shop::Register::kLift);
    input(kRepeat).blur();
    f.frames();
    EXPECT_EQ(node(kC.substr(0, kC.size() - 1))->rect.anchoredPosition.y, 0);
}

TEST_F(Registration, EditingHidesTheMarks) {
    sendNumber("0935");
    ASSERT_TRUE(active(kInvalidPhone));
    // Focus alone is enough to clear both signs; no character has to be typed.
    input(kNumber).focus();
    f.frames();
    EXPECT_FALSE(active(kNumberMark));
    EXPECT_FALSE(active(kInvalidPhone));
}

}  // namespace
