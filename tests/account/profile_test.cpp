// The account view and the profile form: texts filled from the store, the title objects
// and the save button's label, the checks, and the save and what it writes.
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

// Checks the account view and the profile form against values seeded in the store. The Profile
// fixture seeds the preferences before "main" opens and then shows the account menu by hand;
// openForm leads to the form, and save types three inputs and presses its button. An accepted save
// sends a "/register" request that the test answers itself, and the cases with a 409 or a lost
// network must leave the store as it was. C ends in a slash, so children are named by appending to
// it and the form object by cutting its last character.
const std::string C = A + "completeinformation/";

struct Profile : MainScene {
    void beforeOpen() override {
        f.prefs.setString("fname", "سارا");
        f.prefs.setString("lname", "احمدی");
        f.prefs.setString("email", "sara@shop.ir");
        f.prefs.setString("regid", "desktopclient");
        f.prefs.setString("userid", "42");
        f.prefs.setString("password", "s3cret");
        f.prefs.setString("upro_tell", "02188776655");
        f.prefs.setString("state_name", "تهران");
        f.prefs.setString("city_name", "شمیران");
        f.prefs.setString("address", "خیابان آزادی");
        f.prefs.setString("code_posti", "1234567890");
    }
    void SetUp() override {
        MainScene::SetUp();
        f.prefs.setString("username", "09121234567");  // after the start: no remembered login
        // No login has run to switch these views, so the tab and its logged-in menu are shown by
        // hand.
        setActive("canvas/content/account", true);
        setActive(A + "loginregister", false);
        setActive(A + "accountmenu", true);
    }
    // The titles and the button label follow the inputs from frame to frame, so frames are run
    // before a test reads them.
    void openForm() {
        tap(A + "accountmenu/menu/profile");
        f.frames();
    }
    // Leaves the phone number alone. A test that wants another number types it before calling
    // this.
    void save(const std::string& first, const std::string& last, const std::string& email) {
        type(C + "card/firstname/field", first);
        type(C + "card/lastname/field", last);
        type(C + "card/email/field", email);
        tap(C + "save");
    }
};

TEST_F(Profile, UpdateInformationFillsTheAccountTextsAndTheAddressInputs) {
    controller<shop::update>().UpdateInformation();
    // Three views repeat the same name, and the next loop does the same for the number. Each is
    // read separately, because refreshing just one would leave the others stale.
    for (std::string t : {A + "accountmenu/profile/name", C + "summary/name", A + "addressac/summary/name"})
        EXPECT_EQ(text(t), "سارا احمدی") << t;
    for (std::string t : {A + "accountmenu/profile/phone", C + "summary/phone", A + "addressac/summary/phone"})
        EXPECT_EQ(text(t), "09121234567") << t;
    EXPECT_EQ(text(A + "addressac/card/staticphone/field"), "02188776655");
    EXPECT_EQ(text(A + "addressac/card/state/field"), "تهران");
    EXPECT_EQ(text(A + "addressac/card/city/field"), "شمیران");
    EXPECT_EQ(text(A + "addressac/card/address/view/content/text"), "خیابان آزادی") << "a long address is read whole";
    EXPECT_EQ(text(A + "addressac/card/codeposti/field"), "1234567890");
}

TEST_F(Profile, TheFormOpensFilledAndItsTitlesAndLabelFollowTheInputs) {
    // Read before the form opens, so that the last check can recognise the same text when it
    // returns.
    EXPECT_EQ(text(C + "save/label"), "ثبت اطلاعات");
    openForm();
    EXPECT_TRUE(shown(C.substr(0, C.size() - 1)));
    EXPECT_EQ(text(C + "card/firstname/field"), "سارا");
    EXPECT_EQ(text(C + "card/phonenumber/field"), "09121234567");
    EXPECT_EQ(text(C + "card/email/field"), "sara@shop.ir");
    EXPECT_TRUE(active(C + "card/firstname/title"));
    EXPECT_TRUE(active(C + "card/email/title"));
    EXPECT_EQ(text(C + "save/label"), "ویرایش اطلاعات");
    // One empty input is enough to bring the first label back, although both names are still
    // filled.
    type(C + "card/email/field", "");
    f.frames();
    EXPECT_FALSE(active(C + "card/email/title"));
    EXPECT_EQ(text(C + "save/label"), "ثبت اطلاعات") << "back to the scene's text";
}

TEST_F(Profile, ChecksRunInOrder) {
    openForm();
    // The "e" paths are the marks beside the inputs. The "i" paths are separate objects shown for
    // a value that is present but not accepted.
    const std::string eF = C + "card/firstname/error", eL = C + "card/lastname/error", eE = C + "card/email/error",
                      iF = C + "card/invalidfirstname", iL = C + "card/invalidlastname", iE = C + "card/invalidemail";
    // The first name is judged before the last name and the e-mail comes last: the second row also
    // has the bad address "a@b", yet only the first name is reported. A two-letter name such as
    // "سا" is refused with two marks and no message, while an empty one gets one mark and a
    // message.
    struct Case {
        std::string first, last, email;
        std::vector<std::string> marks;
        std::string message;
    } cases[] = {
        {"", "", "", {eF, eL, eE}, "لطفا قسمت های خالی را تکمیل نمایید."},
        {"", "احمدی", "a@b", {eF}, "لطفا نام خود را وارد نمایید."},
        {"سا", "احمدی", "sara@shop.ir", {eF, iF}, ""},
        {"سارا", "", "sara@shop.ir", {eL}, "لطفا نام خانوادگی خود را وارد نمایید."},
        {"سارا", "اح", "", {eL, iL}, ""},
        {"سارا", "احمدی", "", {eE}, "لطفا پست الکترونیک خود را وارد نمایید."},
        {"سارا", "احمدی", "sara@shop", {eE, iE}, ""},
    };
    const std::vector<std::string> all{eF, eL, eE, iF, iL, iE};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + "/" + c.last + "/" + c.email);
        for (auto& m : all) setActive(m, false);
        dismissMessage();
        save(c.first, c.last, c.email);
        // Compares all six marks, so a stray one from a later rule fails the row too.
        for (auto& m : all) {
            bool want = std::find(c.marks.begin(), c.marks.end(), m) != c.marks.end();
            EXPECT_EQ(active(m), want) << m;
        }
        expectMessage(c.message);
    }
    // Read after the loop, so it reflects the last row, whose address "sara@shop" has no dot in
    // its domain.
    EXPECT_FALSE(controller<shop::update>().EmailValid);
    EXPECT_EQ(countTo("/register"), 0);
}

TEST_F(Profile, SaveSendsTheFormAndWritesItBack) {
    openForm();
    // Differs from the stored "username", so the request and the later write-back can be seen to
    // use the typed number.
    type(C + "card/phonenumber/field", "09350000000");
    save("مریم", "کریمی", "Maryam@Shop.ir");
    EXPECT_TRUE(controller<shop::update>().EmailValid);
    EXPECT_TRUE(loadingShown());
    const auto r = f.transport.requestsTo("/register").back();
    std::vector<std::pair<std::string, std::string>> want{
        {"newphone", "09350000000"}, {"email", "Maryam@Shop.ir"}, {"fname", "مریم"},   {"lname", "کریمی"},
        {"reg_id", "desktopclient"}, {"password", "s3cret"},        {"user_id", "42"}};
    auto fields = r.fields();
    ASSERT_EQ(fields.size(), want.size() + 2);
    // The first two fields are skipped and the rest compared in order: seven expected fields plus
    // those two make nine.
    EXPECT_EQ(std::vector(fields.begin() + 2, fields.end()), want);

    // profile() carries the name سارا احمدی, yet the store must end up with the typed مریم کریمی.
    // What is written back therefore comes from the form, not from the reply.
    answer("/register", reply("200", nlohmann::json::array({profile()})));
    f.frames();
    EXPECT_EQ(f.prefs.getString("fname"), "مریم");
    EXPECT_EQ(f.prefs.getString("lname"), "کریمی");
    EXPECT_EQ(f.prefs.getString("email"), "Maryam@Shop.ir");
    EXPECT_EQ(f.prefs.getString("username"), "09350000000");
    EXPECT_EQ(text(A + "accountmenu/profile/name"), "مریم کریمی");
    EXPECT_EQ(text(A + "accountmenu/profile/phone"), "09350000000");
    EXPECT_EQ(text(A + "addressac/summary/name"), "مریم کریمی");
    EXPECT_FALSE(active(C + "summary/name"));
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(text(A + "panelconfirmedit/card/text"), "اطلاعات شما با موفقیت تغییر یافت.");
    // One acknowledgement closes both the confirmation and the form behind it.
    tap(A + "panelconfirmedit/card/ok");
    EXPECT_FALSE(active(A + "panelconfirmedit"));
    EXPECT_FALSE(active(C.substr(0, C.size() - 1)));
}

TEST_F(Profile, AFailedSaveShowsTheSaveFailedPanelAndWritesNothing) {
    openForm();
    save("مریم", "کریمی", "maryam@shop.ir");
    answer("/register", reply("409", nlohmann::json::array()));
    f.frames();
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(active(A + "saveerror"));
    // Still the seeded name, not the typed one, so the refused save wrote nothing here.
    EXPECT_EQ(f.prefs.getString("fname"), "سارا");
    EXPECT_FALSE(active(A + "panelconfirmedit"));
}

TEST_F(Profile, OfflineReplyEndsWithTheIndicatorUp) {
    openForm();
    save("مریم", "کریمی", "maryam@shop.ir");
    // The status is 200, but the network is down when the reply arrives, so the typed name must
    // not reach the store.
    answerOffline("/register", reply("200", nlohmann::json::array()));
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(f.prefs.getString("fname"), "سارا");
}

TEST_F(Profile, EditingHidesTheMarksAndDoneChainsTheInputs) {
    openForm();
    // Three empty values raise all three marks. Focusing the first name must then hide the
    // e-mail's mark as well as its own.
    save("", "", "");
    auto& first = input(C + "card/firstname/field");
    first.focus();
    f.frames();
    EXPECT_FALSE(active(C + "card/firstname/error"));
    EXPECT_FALSE(active(C + "card/email/error"));
    first.submit();
    EXPECT_TRUE(input(C + "card/lastname/field").focused());
    input(C + "card/lastname/field").submit();
    EXPECT_TRUE(input(C + "card/email/field").focused());
}

TEST_F(Profile, TheLanguageControlOpensTheLanguageSceneToComeBack) {
    tap(A + "accountmenu/menu/language");
    // The preference is written by the tap itself, whereas the scene changes only in the frames
    // that follow.
    EXPECT_EQ(f.prefs.getString("regien"), "save");
    f.frames();
    EXPECT_EQ(f.sceneName(), "regioen");
}

}  // namespace
