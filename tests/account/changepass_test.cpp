// The password change window: checks against the stored password, the change request
// and what a success or a failure leaves behind.
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

const std::string W = A + "newpassword/";

// Opens the password window from the account menu for a customer whose stored password is
// "oldpass", which the checks compare with.
struct PasswordChange : MainScene {
    void beforeOpen() override {
        // Put into the preferences before the scene opens; the later tests read the stored
        // password back through `credentials`.
        f.prefs.setString("password", "oldpass");
        f.prefs.setString("email", "sara@shop.ir");
        f.prefs.setString("fname", "سارا");
        f.prefs.setString("lname", "احمدی");
        f.prefs.setString("username", "");  // no remembered login in these tests
        f.prefs.setString("regid", "desktopclient");
        f.prefs.setString("userid", "42");
    }
    void SetUp() override {
        MainScene::SetUp();
        setActive("canvas/content/account", true);
        setActive(A + "accountmenu", true);
        tap(A + "accountmenu/menu/password");
        f.frames();
        // A fatal failure in SetUp keeps the test body from running against a window that never
        // opened.
        ASSERT_TRUE(shown(A + "newpassword"));
    }
    // Takes the current password, the new one and its repetition, in the order of the window's
    // fields.
    void submit(const std::string& c, const std::string& n, const std::string& k) {
        type(W + "card/current/field", c);
        type(W + "card/new/field", n);
        type(W + "card/confirm/field", k);
        tap(W + "confirmbtn");
    }
};

// All three fields are marked when all are empty; otherwise the first failure ends the checks, so
// "old" with two empty fields marks just the current password. Three characters are too short,
// while the five of "newpa" pass as a new password and the case fails on the differing repetition.
// "wrongpass" is long enough but not the stored password, so it brings a message and no "invalid"
// note.
TEST_F(PasswordChange, ChecksRunInOrder) {
    const std::string eC = W + "card/current/error", eN = W + "card/new/error", eK = W + "card/confirm/error",
                      iC = W + "card/invalidcurrent", iN = W + "card/invalidnew", iK = W + "card/invalidconfirm";
    struct Case {
        std::string c, n, k;
        std::vector<std::string> marks;
        std::string message;
    } cases[] = {
        {"", "", "", {eC, eN, eK}, "لطفا قسمت های خالی را تکمیل نمایید."},
        {"", "newpass", "newpass", {eC}, "لطفا رمز عبور فعلی خود را وارد نمایید."},
        {"old", "", "", {eC, iC}, ""},
        {"old", "newpass", "newpass", {eC, iC}, ""},
        {"oldpass", "", "newpass", {eN}, "لطفا رمز عبور جدید خود را وارد نمایید."},
        {"oldpass", "new", "new", {eN, iN}, ""},
        {"oldpass", "newpass", "", {eK}, "لطفا رمز عبور جدید خود را مجددا وارد نمایید."},
        {"oldpass", "newpass", "new", {eK, iK}, ""},
        {"wrongpass", "newpass", "newpass", {eC}, "رمز عبور فعلی صحیح نمی باشد."},
        {"oldpass", "newpa", "newpas", {eK, iK}, ""},
        {"oldpass", "oldpass", "oldpass", {eN},
         "رمز عبور جدید با رمز عبور فعلی برابر است، لطفا رمز عبور جدید دیگری انتخاب نمایید."},
    };
    const std::vector<std::string> all{eC, eN, eK, iC, iN, iK};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c + "/" + c.n + "/" + c.k);
        // Cleared by hand, so that marks left by the case before cannot pass for this one's.
        for (auto& m : all) setActive(m, false);
        dismissMessage();
        submit(c.c, c.n, c.k);
        for (auto& m : all) {
            bool want = std::find(c.marks.begin(), c.marks.end(), m) != c.marks.end();
            EXPECT_EQ(active(m), want) << m;
        }
        expectMessage(c.message);
    }
    // None of the refused inputs may reach the server.
    EXPECT_EQ(f.transport.requestsTo("register").size(), 0u);
}

TEST_F(PasswordChange, SuccessKeepsTheNewPasswordForTheNextStart) {
    // Needed twice: the request sends it as "newphone", and the reopened scene needs it to log in
    // again.
    f.prefs.setString("username", "09121234567");  // after the start: no remembered login
    submit("oldpass", "n3wpass", "n3wpass");
    EXPECT_TRUE(loadingShown());
    const auto r = f.transport.requestsTo("register").back();
    EXPECT_EQ(r.url, "https://shop.test/api/register") << "this path has no slash of its own";
    std::vector<std::pair<std::string, std::string>> want{
        {"email", "sara@shop.ir"}, {"fname", "سارا"},           {"lname", "احمدی"}, {"newphone", "09121234567"},
        {"reg_id", "desktopclient"}, {"password", "n3wpass"}, {"user_id", "42"},
        {"current_password", "oldpass"}};  // last, after the fields every shop knows
    auto fields = r.fields();
    // Eight expected fields and two leading ones make 10; the ASSERT keeps the iterator step in
    // the next line within the list.
    ASSERT_EQ(fields.size(), want.size() + 2);
    EXPECT_EQ(std::vector(fields.begin() + 2, fields.end()), want);

    // The profile comes inside an array here, unlike the bare object that answers the address
    // save.
    answer("register", reply("200", nlohmann::json::array({profile()})));
    f.frames();
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(f.credentials.get("password"), "n3wpass");
    EXPECT_TRUE(active(A + "passconfirm"));
    EXPECT_EQ(text(A + "passconfirm/card/text"), "کلمه عبور با موفقیت تغییر یافت.");
    // One tap closes both the confirmation and the window and empties the inputs.
    tap(A + "passconfirm/card/ok");
    EXPECT_FALSE(active(A + "newpassword"));
    EXPECT_FALSE(active(A + "passconfirm"));
    EXPECT_EQ(text(W + "card/current/field"), "");
    EXPECT_EQ(text(W + "card/new/field"), "");

    // The next start of "main" replays the new password.
    f.app->scenes().open("main");
    // Lets the new scene start and send its login before the newest request is read.
    f.frames(2);
    EXPECT_EQ(f.transport.requestsTo("/login").back().field("password"), "n3wpass");
}

TEST_F(PasswordChange, FailureKeepsTheStoredPasswordAndTheWindow) {
    submit("oldpass", "n3wpass", "n3wpass");
    // The "403" stands in the body's status; the transfer itself succeeds.
    answer("register", reply("403", nlohmann::json::array()));
    f.frames();
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(messageText(), "درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.");
    EXPECT_EQ(f.credentials.get("password"), "oldpass");
    EXPECT_TRUE(active(A + "newpassword"));
    // The typed text stays, so the customer can try again without retyping.
    EXPECT_EQ(text(W + "card/new/field"), "n3wpass");
}

// Even a reply with status "200" changes nothing when it arrives offline: the old password stays
// stored and the indicator stays up.
TEST_F(PasswordChange, OfflineKeepsTheLoadingIndicator) {
    submit("oldpass", "n3wpass", "n3wpass");
    answerOffline("register", reply("200"));
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(f.credentials.get("password"), "oldpass");
}

TEST_F(PasswordChange, EditingHidesTheMarksAndDoneChainsTheInputs) {
    submit("", "", "");
    ASSERT_TRUE(active(W + "card/current/error"));
    auto& current = input(W + "card/current/field");
    // Focus in the first input clears the marks of the whole window, that of the repetition
    // included.
    current.focus();
    f.frames();
    EXPECT_FALSE(active(W + "card/current/error"));
    EXPECT_FALSE(active(W + "card/confirm/error"));
    // Done leads from the current password to the new one and from there to the repetition.
    current.submit();
    EXPECT_TRUE(input(W + "card/new/field").focused());
    input(W + "card/new/field").submit();
    EXPECT_TRUE(input(W + "card/confirm/field").focused());
}

TEST_F(PasswordChange, CloseEmptiesTheWindow) {
    // "x" is too short, so the current password gets its mark and its "invalid" note, and closing
    // has both to clear.
    submit("x", "y", "z");
    tap(W + "header/close");
    EXPECT_FALSE(active(A + "newpassword"));
    EXPECT_EQ(text(W + "card/current/field"), "");
    EXPECT_FALSE(active(W + "card/current/error"));
    EXPECT_FALSE(active(W + "card/invalidcurrent"));
}

TEST_F(PasswordChange, EachFieldShowsAndHidesItsTextAndClosingMasksThemAgain) {
    for (const std::string box : {"current", "new", "confirm"}) {
        SCOPED_TRACE(box);
        const std::string b = W + "card/" + box + "/";
        type(b + "field", "pass123");
        ASSERT_TRUE(input(b + "field").masked);
        tap(b + "show");
        EXPECT_FALSE(input(b + "field").masked);
        // Showing the text also puts the focus in the field, so typing can go on at once.
        EXPECT_TRUE(input(b + "field").focused());
        EXPECT_FALSE(active(b + "show"));
        EXPECT_TRUE(active(b + "hide"));
        tap(b + "hide");
        EXPECT_TRUE(input(b + "field").masked);
        EXPECT_TRUE(active(b + "show"));
        EXPECT_FALSE(active(b + "hide"));
        // Leaves each field readable, so that the masking on close below has something to undo.
        tap(b + "show");
    }
    tap(W + "header/close");
    for (const std::string box : {"current", "new", "confirm"}) {
        EXPECT_TRUE(input(W + "card/" + box + "/field").masked) << box;
        EXPECT_TRUE(active(W + "card/" + box + "/show")) << box;
    }
}

}  // namespace
