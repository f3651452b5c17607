// Password recovery: the number request, the login by code behind the new-password
// form, the new password's checks and save, and the acknowledgement that logs in.
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

// Walks the recovery path from the login form's forgot control: a number goes to "/sendsms", the
// returned code is typed, a "/login" request runs behind the new-password form, and the new
// password is sent to "/register". Each step feeds the next, since the profile stored by the login
// by code supplies fields of the later save. Recovery::SetUp opens the flow, and reachNewPassword
// carries it to the new-password form with the login request still unanswered. The login flag must
// not turn true until the final message is acknowledged.
const std::string kNumber = P + "forgotPassField/card/phone/field";
const std::string kNumberMark = P + "forgotPassField/card/phone/error";
const std::string kInvalidPhone = P + "forgotPassField/card/invalidphone";
const std::string kNew = P + "newpass/card/password/field";
const std::string kRepeat = P + "newpass/card/repeat/field";
const std::string kNewMark = P + "newpass/card/password/error";
const std::string kRepeatMark = P + "newpass/card/repeat/error";

struct Recovery : MainScene {
    void SetUp() override {
        MainScene::SetUp();
        showSubPanel(1);
        tap(P + "login/card/forgot");
    }
    // Doesn't wait for an outcome. A caller that expects one answers "/sendsms" and then lets more
    // than half a second pass.
    void sendNumber(const std::string& number) {
        type(kNumber, number);
        tap(P + "forgotPassField/send");
    }
    // The first 0.6 s covers the half-second wait after the reply. Typing the matching code is
    // enough to move on, with no control tapped, and the second 0.6 s leaves time for that. A
    // failed ASSERT ends only this helper and not the calling test, so later failures there may
    // just follow from it.
    void reachNewPassword() {
        sendNumber("09121234567");
        answer("/sendsms", reply("200", "31337"));
        f.run(0.6);
        type(P + "forgotsms/card/code/field", "31337");
        f.run(0.6);
        ASSERT_TRUE(active(P + "newpass"));
    }
    void save(const std::string& a, const std::string& b) {
        type(kNew, a);
        type(kRepeat, b);
        tap(P + "newpass/save");
    }
};

TEST_F(Recovery, NumberChecks) {
    // Ten digits raise the mark and the invalid-number object without a message. Twelve digits
    // match no row and show nothing, but the count at the end proves that they aren't sent either.
    struct Case {
        std::string number;
        bool mark, invalid;
        std::string message;
    } cases[] = {
        {"", true, false, "ابتدا شماره موبایل خود را وارد نمایید."},
        {"0912123456", true, true, ""},
        {"091212345678", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        setActive(kNumberMark, false);
        setActive(kInvalidPhone, false);
        dismissMessage();
        sendNumber(c.number);
        EXPECT_EQ(active(kNumberMark), c.mark);
        EXPECT_EQ(active(kInvalidPhone), c.invalid);
        expectMessage(c.message);
    }
    EXPECT_EQ(countTo("/sendsms"), 0);
}

TEST_F(Recovery, CodeRequestOutcomes) {
    struct Case {
        std::string status;
        bool codeScreen;
        std::string message;
    } cases[] = {
        {"200", true, ""},
        {"400", false, "تعداد دفعات مجاز برای ارسال به اتمام رسیده است، لطفا کمی بعد مجددا تلاش نمایید."},
        {"505", false, "کاربری با این شماره موبایل یافت نشد."},
        {"404", false, "درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The first row leaves the code screen open, so each round returns to the number form
        // before it starts.
        showSubPanel(2);
        dismissMessage();
        setActive(A + "loading", false);
        // Without this reset the "31337" stored by the first row would remain, and the refused
        // rows couldn't show that they store no code.
        f.credentials.set("verifynumber", "");
        sendNumber("09121234567");
        EXPECT_EQ(f.transport.requestsTo("/sendsms").back().field("type"), "1");
        answer("/sendsms", reply(c.status, "31337"));
        // 0.4 s is before the half-second wait ends and 0.6 s in total is after it, so the screen
        // is checked on both sides of the change.
        f.run(0.4);
        EXPECT_TRUE(active(P + "forgotPassField")) << "the outcome waits half a second";
        EXPECT_FALSE(messageShown());
        f.run(0.2);
        EXPECT_EQ(active(P + "forgotsms"), c.codeScreen);
        EXPECT_EQ(active(P + "forgotPassField"), !c.codeScreen);
        expectMessage(c.message);
        EXPECT_EQ(f.credentials.get("verifynumber"), c.codeScreen ? "31337" : "");
        EXPECT_FALSE(loadingShown());
        if (c.codeScreen) {
            EXPECT_EQ(f.prefs.getString("phonee"), "09121234567");
        }
    }
}

TEST_F(Recovery, TheLoginByCodeFillsTheProfileButNotTheLoginFlag) {
    f.prefs.setString("login", "false");
    reachNewPassword();
    answer("/login", reply("200", profile()));
    f.frames();
    EXPECT_EQ(f.prefs.getString("fname"), "سارا");
    // The form login keeps these values under "stateid", "cityid" and "code_posti". The save of
    // the new password sends them under the names used here.
    EXPECT_EQ(f.prefs.getString("state_ID"), "8");
    EXPECT_EQ(f.prefs.getString("citys_ID"), "301");
    EXPECT_EQ(f.prefs.getString("postal"), "1234567890");
    EXPECT_EQ(f.prefs.getString("userid"), "42");
    EXPECT_EQ(f.prefs.getString("login"), "false");
    EXPECT_TRUE(active(P + "newpass"));
}

TEST_F(Recovery, NewPasswordChecks) {
    reachNewPassword();
    // "abcd" typed twice matches but is one character too short, and it gets the same text as a
    // real mismatch. "abcde" with an empty repeat differs too, yet it gets the text for a missing
    // repeat and marks only that input.
    struct Case {
        std::string a, b;
        bool aMark, bMark;
        std::string message;
    } cases[] = {
        {"", "", true, true, "لطفا قسمت های خالی را تکمیل نمایید."},
        {"", "abcde", true, false, "لطفا کلمه عبور جدید را وارد نمایید."},
        {"abcd", "abcd", true, true, "کلمه عبور و تکرار کلمه عبور با یکدیگر یکسان نیست."},
        {"abcde", "abcdf", true, true, "کلمه عبور و تکرار کلمه عبور با یکدیگر یکسان نیست."},
        {"abcde", "", false, true, "لطفا تکرار کلمه عبور جدید را وارد نمایید."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + "/" + c.b);
        setActive(kNewMark, false);
        setActive(kRepeatMark, false);
        dismissMessage();
        save(c.a, c.b);
        EXPECT_EQ(active(kNewMark), c.aMark);
        EXPECT_EQ(active(kRepeatMark), c.bMark);
        EXPECT_EQ(messageText(), c.message);
    }
    EXPECT_EQ(countTo("/register"), 0);
}

TEST_F(Recovery, SavingSendsTheKeptProfileAndTheAcknowledgementLogsIn) {
    // A recognisable value, so that "reg_id" in the request can be traced to this setting.
    f.settings.set("regIdPlaceholder", "placeholderab");
    reachNewPassword();
    answer("/login", reply("200", profile()));
    f.frames();
    save("n3wpass", "n3wpass");
    EXPECT_TRUE(loadingShown());
    const auto r = f.transport.requestsTo("/register").back();
    // The name, address, postal code and both ids come from the "/login" reply answered above, so
    // that answer has to arrive before the save. Ten fields are expected after the two skipped
    // ones, twelve in all.
    std::vector<std::pair<std::string, std::string>> want{
        {"newphone", "09121234567"}, {"email", ""},          {"fname", "سارا"},
        {"lname", "احمدی"},          {"reg_id", "placeholderab"}, {"password", "n3wpass"},
        {"address", "خیابان آزادی، پلاک ۱۲"}, {"postal", "1234567890"}, {"state_ID", "8"},
        {"citys_ID", "301"}};
    auto fields = r.fields();
    ASSERT_EQ(fields.size(), want.size() + 2);
    EXPECT_EQ(std::vector(fields.begin() + 2, fields.end()), want);

    auto p = profile();
    // The values differ from the 8 and 301 stored earlier, so "state" and "city" can be seen to
    // come from this second reply.
    p["upro_state"] = "9";
    p["upro_city"] = "302";
    answer("/register", reply("200", p));
    f.frames();
    EXPECT_EQ(f.prefs.getString("state"), "9");
    EXPECT_EQ(f.prefs.getString("city"), "302");
    EXPECT_EQ(f.credentials.get("password"), "n3wpass");
    EXPECT_FALSE(messageShown());
    // The store is written as soon as the reply is handled, while the message waits half a second.
    // 0.55 s is just past that.
    f.run(0.55);
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(messageText(), "کلمه عبور با موفقیت تغییر یافت.");
    EXPECT_NE(f.prefs.getString("login"), "true") << "not logged in until acknowledged";
    // The tap sets the flag at once; "main" is checked only after further frames.
    tap(A + "message/card/ok");
    EXPECT_EQ(f.prefs.getString("login"), "true");
    EXPECT_FALSE(messageShown());
    f.frames();
    EXPECT_EQ(f.sceneName(), "main");
}

TEST_F(Recovery, AFailedSaveKeepsTheFormAndAnAcknowledgementThenOnlyCloses) {
    reachNewPassword();
    save("n3wpass", "n3wpass");
    answer("/register", reply("403"));
    f.run(0.4);
    EXPECT_FALSE(messageShown()) << "the outcome waits half a second";
    EXPECT_TRUE(loadingShown());
    f.run(0.2);
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(messageText(), "درخواست با خطا مواجه گردید.");
    EXPECT_EQ(text(kNew), "n3wpass");
    // The same control logs in after a successful save. After a failed one it must only close the
    // message, so no scene may be pending.
    tap(A + "message/card/ok");
    EXPECT_NE(f.prefs.getString("login"), "true");
    EXPECT_EQ(f.app->scenes().pending(), "");
    EXPECT_EQ(f.credentials.get("password"), "");
}

TEST_F(Recovery, OfflineRepliesEndTheStepWithTheIndicatorUp) {
    struct Case {
        bool offline;
        std::string body;
    } cases[] = {{true, reply("200", "31337")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        showSubPanel(2);
        setActive(A + "loading", false);
        f.network.setReachable(true);
        // The network is up while the number is sent and is set to its tested state only before
        // the reply, so the loss is met when the reply is handled.
        sendNumber("09121234567");
        f.network.setReachable(!c.offline);
        answer("/sendsms", c.body);
        f.run(1);
        EXPECT_TRUE(loadingShown());
        EXPECT_TRUE(active(P + "forgotPassField"));
        EXPECT_FALSE(messageShown());
        EXPECT_EQ(f.credentials.get("verifynumber"), "");
    }
    // The loop above left the network down. It has to be up again, with the number form open, for
    // reachNewPassword to get through its steps.
    f.network.setReachable(true);
    showSubPanel(2);
    reachNewPassword();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        setActive(A + "loading", false);
        f.network.setReachable(true);
        save("n3wpass", "n3wpass");
        f.network.setReachable(!c.offline);
        answer("/register", c.body);
        f.run(1);
        EXPECT_TRUE(loadingShown());
        EXPECT_FALSE(messageShown());
        // The typed password must not be kept when the save's reply arrives offline, even though
        // that reply says 200.
        EXPECT_EQ(f.credentials.get("password"), "");
        EXPECT_EQ(f.prefs.getString("state"), "");
    }
}

TEST_F(Recovery, DoneInTheNewPasswordMovesToItsRepeat) {
    reachNewPassword();
    input(kNew).focus();
    input(kNew).submit();
    EXPECT_TRUE(input(kRepeat).focused());
}

}  // namespace
