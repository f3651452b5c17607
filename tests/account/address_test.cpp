// The address form: the province and city pickers filled from the server, the checks,
// the save with its watchdog, and the return to a checkout that asked for the address.
#include "tests/account/account_fixture.h"

#include "cart/click.h"
#include "platform/widgets/scrollable_input_field.h"

using namespace account_test;

namespace {

// The prefix ends in a slash so that control names can be appended to it; a test that needs the
// form node itself cuts the last character off first.
const std::string D = A + "addressac/";
const std::string kStates = A + "pickers/stateobj/card/scroll/list";
const std::string kCities = A + "pickers/cityobj/card/scroll/list";

// Opens the address form from the account menu, with a stored customer but no stored address. The
// user name is missing from the store until the scene has started, so that no remembered login
// runs into these tests.
struct Address : MainScene {
    void beforeOpen() override {
        f.prefs.setString("fname", "سارا");
        f.prefs.setString("lname", "احمدی");
        f.prefs.setString("email", "sara@shop.ir");
        f.prefs.setString("regid", "desktopclient");
        f.prefs.setString("userid", "42");
        f.prefs.setString("password", "s3cret");
        f.prefs.setString("stateid", "8");
    }
    void SetUp() override {
        MainScene::SetUp();
        // Stored after the start, since the save sends it as "newphone".
        f.prefs.setString("username", "09121234567");
        setActive("canvas/content/account", true);
        setActive(A + "loginregister", false);
        setActive(A + "accountmenu", true);
        // Set just before the menu tap, so that the first test can see the tap turn it back to
        // "false". A test that wants a checkout return must set it again after this.
        f.prefs.setString("resumbuy", "true");
        tap(A + "accountmenu/menu/address");
        f.frames();
    }
    // Types straight into the fields without going through the pickers, so the stored "stateid"
    // stays at the "8" from beforeOpen whatever province name is given.
    void fill(const std::string& tell, const std::string& state, const std::string& city, const std::string& street,
              const std::string& postal) {
        type(D + "card/staticphone/field", tell);
        type(D + "card/state/field", state);
        type(D + "card/city/field", city);
        type(D + "card/address/field", street);
        type(D + "card/codeposti/field", postal);
    }
    // The phone has 11 digits and the postal code 10, the lengths that pass the checks in
    // ChecksRunInOrder; 10 or 12 digits of phone and 9 of postal code are refused there.
    void fillValid() { fill("02188776655", "تهران", "تهران", "خیابان آزادی، پلاک ۱۲", "1234567890"); }
    std::string item(const std::string& list, int k) { return text(list + "/" + std::to_string(k) + "/0"); }
};

// Builds the data array of a picker reply. The id key is a parameter because provinces carry their
// id as "state_id" and cities as "id".
nlohmann::json places(std::initializer_list<std::pair<const char*, const char*>> rows, const char* idKey) {
    auto list = nlohmann::json::array();
    for (auto& [id, name] : rows) list.push_back({{idKey, id}, {"name", name}});
    return list;
}

TEST_F(Address, OpeningFromTheAccountViewIsNotACheckoutReturn) {
    EXPECT_EQ(f.prefs.getString("resumbuy"), "false");
    EXPECT_TRUE(shown(D + "header"));
}

// Follows one pick from request to stored id, then opens the picker twice in all to show that old
// rows do not pile up. The city is filled first, so that its emptying can be seen.
TEST_F(Address, ProvincePickerListsTheServersProvincesAndAPickEmptiesTheCity) {
    type(D + "card/city/field", "کرج");
    tap(D + "card/state/pick");
    EXPECT_TRUE(active(A + "pickers/stateobj"));
    ASSERT_EQ(countTo("/get_state"), 1);
    // Two fields and no more: the province list depends on nothing typed in the form, while the
    // city request adds "state_id".
    EXPECT_EQ(f.transport.requestsTo("/get_state").back().fields().size(), 2u);
    // The status is not tested.
    answer("/get_state", reply("", places({{"8", "تهران"}, {"11", "البرز"}}, "state_id")));
    // The reply is taken up while frames run, so the rows can be counted only after this.
    f.frames();
    ASSERT_EQ(node(kStates)->childCount(), 2u);
    EXPECT_EQ(item(kStates, 0), "تهران");
    EXPECT_EQ(item(kStates, 1), "البرز");
    // Row 1 is the second province, id "11". The pick writes the field, empties the city, stores
    // the id and closes the picker, all within the tap.
    tap(kStates + "/1");
    EXPECT_EQ(text(D + "card/state/field"), "البرز");
    EXPECT_EQ(text(D + "card/city/field"), "");
    EXPECT_EQ(f.prefs.getString("stateid"), "11");
    EXPECT_FALSE(active(A + "pickers/stateobj"));
    // The title and empty marks follow the field texts as frames run, so they are checked after
    // this and not right after the tap.
    f.frames();
    EXPECT_TRUE(active(D + "card/state/title"));
    EXPECT_FALSE(active(D + "card/state/empty"));
    EXPECT_FALSE(active(D + "card/city/title"));
    EXPECT_TRUE(active(D + "card/city/empty"));

    // Every opening rebuilds the list.
    tap(D + "card/state/pick");
    // Counted before the new reply: the two old rows go when the picker opens, not when the answer
    // comes. The one-row reply below therefore leaves 1 row and not 3.
    EXPECT_EQ(node(kStates)->childCount(), 0u);
    answer("/get_state", reply("200", places({{"3", "فارس"}}, "state_id")));
    f.frames();
    EXPECT_EQ(node(kStates)->childCount(), 1u);
    // Closed without a pick: the field keeps its province.
    tap(A + "pickers/stateobj/card/close");
    EXPECT_FALSE(active(A + "pickers/stateobj"));
    EXPECT_EQ(text(D + "card/state/field"), "البرز");
}

TEST_F(Address, CityPickerNeedsAProvinceAndAsksForItsCities) {
    // "stateid" already holds "8" here, yet nothing opens and nothing is asked: what counts is the
    // text in the province field, which is still empty.
    tap(D + "card/city/pick");
    EXPECT_FALSE(active(A + "pickers/cityobj"));
    EXPECT_EQ(countTo("/get_cities"), 0);

    type(D + "card/state/field", "تهران");
    tap(D + "card/city/pick");
    EXPECT_TRUE(active(A + "pickers/cityobj"));
    // The typed province name brings no id with it, so the "8" comes from the store.
    EXPECT_EQ(f.transport.requestsTo("/get_cities").back().field("state_id"), "8");
    answer("/get_cities", reply("200", places({{"301", "تهران"}, {"302", "شمیران"}}, "id")));
    f.frames();
    // Row 1 is the second city, and its id and name are both stored along with the field text.
    tap(kCities + "/1");
    EXPECT_EQ(text(D + "card/city/field"), "شمیران");
    EXPECT_EQ(f.prefs.getString("cityid"), "302");
    EXPECT_EQ(f.prefs.getString("city_name"), "شمیران");
    EXPECT_FALSE(active(A + "pickers/cityobj"));
    tap(D + "card/city/pick");
    tap(A + "pickers/cityobj/card/close");
    EXPECT_FALSE(active(A + "pickers/cityobj"));
}

// Both replies must leave the list empty: the first is not JSON, the second is well formed with
// status "200" but arrives while the network is unreachable.
TEST_F(Address, PickerRepliesOfflineOrBrokenAddNothing) {
    tap(D + "card/state/pick");
    answer("/get_state", "<html>");
    f.frames();
    EXPECT_EQ(node(kStates)->childCount(), 0u);
    // Opening again sends a fresh request, which the next answer needs because the first one has
    // been used up.
    tap(D + "card/state/pick");
    answerOffline("/get_state", reply("200", places({{"8", "تهران"}}, "state_id")));
    EXPECT_EQ(node(kStates)->childCount(), 0u);
}

// Each case lists the marks and the message that one tap on save must bring. With everything empty
// all five fields are marked at once; otherwise the checks go phone, province, city, address,
// postal code and stop at the first failure, so the second case marks just the phone although
// city, address and postal code are empty too.
TEST_F(Address, ChecksRunInOrder) {
    const std::string eT = D + "card/staticphone/error", iT = D + "card/invalidstaticphone",
                      eS = D + "card/state/error", eC = D + "card/city/error", eA = D + "card/address/error",
                      eZ = D + "card/codeposti/error", iZ = D + "card/invalidpostal";
    // An empty `message` means the message panel must stay hidden, as it does for a number of the
    // wrong length, which turns on its own "invalid" note beside the error mark.
    struct Case {
        std::string tell, state, city, street, postal;
        std::vector<std::string> marks;
        std::string message;
    } cases[] = {
        {"", "", "", "", "", {eT, eS, eC, eA, eZ}, "لطفا قسمت های خالی را تکمیل نمایید."},
        {"", "تهران", "", "", "", {eT}, "لطفا تلفن ثابت خود را وارد نمایید."},
        {"0218877665", "تهران", "تهران", "آزادی", "1234567890", {eT, iT}, ""},
        {"021887766551", "تهران", "تهران", "آزادی", "1234567890", {eT, iT}, ""},
        {"02188776655", "", "", "آزادی", "1234567890", {eS}, "لطفا استان محل سکونت خود را انتخاب نمایید."},
        {"02188776655", "تهران", "", "آزادی", "1234567890", {eC}, "لطفا شهر محل سکونت خود را انتخاب نمایید."},
        {"02188776655", "تهران", "تهران", "", "1234567890", {eA},
         "لطفا آدرس پستی محل سکونت خود را به طور دقیق وارد نمایید."},
        {"02188776655", "تهران", "تهران", "آزادی", "", {eZ}, "لطفا کد پستی خود را وارد نمایید."},
        {"02188776655", "تهران", "تهران", "آزادی", "123456789", {eZ, iZ}, ""},
    };
    const std::vector<std::string> all{eT, iT, eS, eC, eA, eZ, iZ};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tell + "/" + c.state + "/" + c.city + "/" + c.street + "/" + c.postal);
        // Marks and message are cleared by hand so that what is seen afterwards comes from this
        // case's tap. No frames run inside the loop, so the per-frame hiding of marks does not
        // interfere.
        for (auto& m : all) setActive(m, false);
        dismissMessage();
        fill(c.tell, c.state, c.city, c.street, c.postal);
        tap(D + "save");
        // Goes through the full list and not just the expected marks, so a mark too many fails as
        // well.
        for (auto& m : all) {
            bool want = std::find(c.marks.begin(), c.marks.end(), m) != c.marks.end();
            EXPECT_EQ(active(m), want) << m;
        }
        expectMessage(c.message);
    }
    // Nothing may be sent by a form that failed a check.
    EXPECT_EQ(countTo("/register"), 0);
}

// Pins the request field by field, then what the reply leaves in the store and on the screen.
TEST_F(Address, SaveSendsTheAddressAndConfirmsIt) {
    fillValid();
    tap(D + "save");
    EXPECT_TRUE(loadingShown());
    const auto r = f.transport.requestsTo("/register").back();
    std::vector<std::pair<std::string, std::string>> want{
        {"email", "sara@shop.ir"}, {"fname", "سارا"},       {"lname", "احمدی"},
        {"reg_id", "desktopclient"}, {"password", "s3cret"}, {"user_id", "42"},
        {"state_ID_fk", "8"},       {"cityn", "تهران"},      {"newphone", "09121234567"},
        {"address", "خیابان آزادی، پلاک ۱۲"}, {"postal", "1234567890"}, {"tell", "02188776655"}};
    auto fields = r.fields();
    // Twelve form fields after two leading ones make 14. This has to be an ASSERT, because the
    // next line steps two past the beginning and would be invalid on a shorter list.
    ASSERT_EQ(fields.size(), want.size() + 2);
    EXPECT_EQ(std::vector(fields.begin() + 2, fields.end()), want);

    auto rec = profile();
    // Made different from the typed city, so the stored name can be told apart from the form's
    // text.
    rec["upro_citiy_Name"] = "تهران بزرگ";
    answer("/register", reply("200", rec));
    f.frames();
    EXPECT_EQ(f.prefs.getString("address"), "خیابان آزادی، پلاک ۱۲");
    EXPECT_EQ(f.prefs.getString("upro_tell"), "02188776655");
    EXPECT_EQ(f.prefs.getString("code_posti"), "1234567890");
    EXPECT_EQ(f.prefs.getString("state_name"), "تهران");
    EXPECT_EQ(f.prefs.getString("city_name"), "تهران بزرگ") << "the city name comes from the reply";
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(active(A + "panelconfirmedit"));
    EXPECT_EQ(text(A + "panelconfirmedit/card/text"), "اطلاعات شما با موفقیت ثبت گردید.");
    EXPECT_EQ(text(D + "save/label"), "ویرایش اطلاعات");
    tap(A + "panelconfirmedit/card/ok");
    EXPECT_FALSE(active(D.substr(0, D.size() - 1)));
}

// The store holds another email, and the profile form is neither opened nor saved: text in its
// field is enough to win over the stored one.
TEST_F(Address, AnEmailTypedInTheProfileFormGoesWithTheAddress) {
    type(A + "completeinformation/card/email/field", "new@shop.ir");
    fillValid();
    tap(D + "save");
    EXPECT_EQ(f.transport.requestsTo("/register").back().field("email"), "new@shop.ir");
}

TEST_F(Address, AFailedSaveShowsTheSaveFailedPanel) {
    fillValid();
    tap(D + "save");
    // The refusal is the "status" inside the body; the transfer itself still ends with 200.
    answer("/register", reply("400"));
    f.frames();
    EXPECT_TRUE(active(A + "saveerror"));
    EXPECT_FALSE(loadingShown());
    // No address was stored before the save, so an empty string shows that the refused save wrote
    // none.
    EXPECT_EQ(f.prefs.getString("address"), "");
    f.run(6);
    EXPECT_FALSE(f.app->scene()->behaviourByClass("update")->isRunning("timecal")) << "the reply cancelled the watchdog";
}

// A reply that arrives offline counts as no reply, even with status "200": the loading indicator
// stays and the running "timecal" routine decides the outcome.
TEST_F(Address, TheWatchdogKeepsRunningWhenTheReplyComesOffline) {
    fillValid();
    tap(D + "save");
    auto* u = f.app->scene()->behaviourByClass("update");
    EXPECT_TRUE(u->isRunning("timecal"));
    answerOffline("/register", reply("200", profile()));
    EXPECT_TRUE(loadingShown());
    EXPECT_TRUE(u->isRunning("timecal"));
    // The two runs bracket the limit of five seconds: 4.9 is still short of it, and 0.2 more makes
    // 5.1.
    f.run(4.9);
    EXPECT_FALSE(active("canvas/panels/notconnection")) << "not before five seconds";
    f.run(0.2);
    EXPECT_FALSE(u->isRunning("timecal"));
    EXPECT_TRUE(active("canvas/panels/notconnection")) << "it ran out and showed the no-connection notice";
}

// The checkout's address box as the checkout lays it out: element 1 holds the address
// line as its element 0, element 2 the button whose element 0 is its label.
platform::Node& checkoutBox(platform::Node& parent) {
    auto box = std::make_unique<platform::Node>("testaddressbox");
    // Holds position 0, so that the line becomes element 1 and the button element 2.
    box->addChild(std::make_unique<platform::Node>("title"));
    auto line = std::make_unique<platform::Node>("line");
    // Starts hidden, so that the test can see the save show it.
    line->setActive(false);
    line->addChild(std::make_unique<platform::Node>("text")).add<platform::Text>();
    box->addChild(std::move(line));
    auto button = std::make_unique<platform::Node>("button");
    // Differs from the label expected after the save, so the change can be seen.
    button->addChild(std::make_unique<platform::Node>("label")).add<platform::Text>().text = "افزودن آدرس";
    box->addChild(std::move(button));
    // The parent owns the box from here on; the reference is good as long as the parent keeps it.
    return parent.addChild(std::move(box));
}

// With "resumbuy" at "true" the same successful save skips the confirmation and updates the
// checkout: address line, button label, bag colour and cart animation.
TEST_F(Address, ASaveTheCheckoutAskedForSlidesTheCartBackIn) {
    auto& checkout = controller<shop::click>();
    // The address box may not be in the scene yet; the hand-back only needs its shape.
    if (!checkout.changeadressobj) checkout.changeadressobj = &checkoutBox(*node("canvas"));
    ASSERT_NE(checkout.baganim, nullptr);
    ASSERT_NE(checkout.bagimage, nullptr);
    auto* anim = checkout.baganim->get<platform::Animator>();
    ASSERT_NE(anim, nullptr);
    // Adds the state just when the animator lacks it, so one that is already there keeps its
    // contents.
    anim->states.try_emplace("upmenugo");
    // A grey start makes the orange expected below a visible change.
    checkout.bagimage->get<platform::Image>()->setColor({153, 153, 153, 255});

    // Must come after SetUp, whose tap on the menu entry left it at "false".
    f.prefs.setString("resumbuy", "true");
    fillValid();
    tap(D + "save");
    answer("/register", reply("200", profile()));
    f.frames();
    EXPECT_FALSE(active(A + "panelconfirmedit")) << "no confirmation: back to the checkout";
    platform::Node* box = checkout.changeadressobj;
    // Province, city and street in this order, joined by a Persian comma and a space.
    EXPECT_EQ(box->at("1/0")->get<platform::Text>()->text, "تهران، تهران، خیابان آزادی، پلاک ۱۲");
    EXPECT_TRUE(box->child(1)->activeSelf());
    EXPECT_EQ(box->at("2/0")->get<platform::Text>()->text, "ویرایش آدرس");
    EXPECT_EQ(checkout.bagimage->get<platform::Image>()->color, (platform::Color{251, 102, 0, 255}));
    EXPECT_EQ(anim->current, "upmenugo");
}

TEST_F(Address, TitlesFollowTheInputsAndEditingHidesTheMarks) {
    fill("", "", "", "", "");
    // The empty save sets the error marks whose clearing is followed below.
    tap(D + "save");
    f.frames();
    EXPECT_TRUE(active(D + "card/state/empty"));
    EXPECT_TRUE(active(D + "card/state/error"));
    type(D + "card/state/field", "تهران");
    f.frames();
    EXPECT_FALSE(active(D + "card/state/error")) << "a province in the field clears its mark";
    EXPECT_TRUE(active(D + "card/staticphone/error"));
    // Focus in one input clears the marks of the others too: those of the phone and the postal
    // code go although neither was touched.
    input(D + "card/address/field").focus();
    f.frames();
    EXPECT_FALSE(active(D + "card/staticphone/error"));
    EXPECT_FALSE(active(D + "card/codeposti/error"));
    // Done in the address moves on to the postal code.
    input(D + "card/address/field").submit();
    EXPECT_TRUE(input(D + "card/codeposti/field").focused());
}

TEST_F(Address, ALongAddressIsReadWholeAndEditedInTheField) {
    // `shown` is a path here and hides the fixture's shown() within this test, so visibility is
    // asked through active().
    const std::string box = D + "card/address/", view = box + "view", shown = box + "view/content/text";
    // The component sits on the box around the input, not on the "field" node that the other tests
    // type into.
    auto* field = f.node(D + "card/address")->get<platform::widgets::UIScrollableInputField>();
    ASSERT_NE(field, nullptr);
    const std::string street = "خیابان آزادی، کوچه شهید رضایی، بن‌بست سوم، پلاک ۱۲، طبقه دوم، واحد چهار";

    // Read mode, empty: only the field's name.
    EXPECT_FALSE(active(view));
    EXPECT_TRUE(active(box + "hint"));
    field->setTextToDisplay(street);
    EXPECT_TRUE(active(view));
    EXPECT_EQ(text(shown), street);
    EXPECT_FALSE(active(box + "field"));
    EXPECT_EQ(text(box + "field"), "") << "the input holds nothing while the text is read";
    EXPECT_FALSE(active(box + "hint"));

    // A tap edits: the text moves into the focused input.
    tap(D + "card/address");
    EXPECT_TRUE(field->IsEdition());
    EXPECT_TRUE(active(box + "field"));
    EXPECT_TRUE(input(box + "field").focused());
    EXPECT_EQ(text(box + "field"), street);
    EXPECT_EQ(text(shown), "");
    input(box + "field").insert("، زنگ دوم");
    // During editing the view's text is empty, so the component must answer with what the input
    // holds, including the words just inserted.
    EXPECT_EQ(field->TextToDisplay(), street + "، زنگ دوم");

    // Done: read mode again with what was typed, and that is what the save sends.
    input(box + "field").submit();
    EXPECT_FALSE(field->IsEdition());
    EXPECT_EQ(text(shown), street + "، زنگ دوم");
    EXPECT_FALSE(active(box + "field"));
    // The other four fields are filled so that the save passes its checks; the address is left in
    // read mode with its input hidden, and must be sent all the same.
    type(D + "card/staticphone/field", "02188776655");
    type(D + "card/state/field", "تهران");
    type(D + "card/city/field", "تهران");
    type(D + "card/codeposti/field", "1234567890");
    tap(D + "save");
    EXPECT_EQ(f.transport.requestsTo("/register").back().field("address"), street + "، زنگ دوم");

    // An empty text in read mode hides the view.
    field->setTextToDisplay("");
    EXPECT_FALSE(active(view));
    EXPECT_TRUE(active(box + "hint"));
}

}  // namespace
