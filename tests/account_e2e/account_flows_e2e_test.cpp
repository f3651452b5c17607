// The account flows as a customer goes through them: the app and the reference shop as
// real processes on loopback, the app driven through its automation channel. Afterwards
// no password and no SMS code may be found in the data folders' files or in the logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

const std::string A = "canvas/content/account/";
const std::string P = A + "loginregister/scroll/panels/";

bool fileHolds(const std::filesystem::path& file, const std::string& needle) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(needle) != std::string::npos;
}

// One run of the app on a data folder, with the account tab's steps.
class Customer {
public:
    Customer(const LiveShop& shop, std::filesystem::path data) : app_(shop, std::move(data)) {}

    void start() {
        ASSERT_TRUE(app_.start());
        ASSERT_TRUE(app_.waitForScene("main"));
        // The interface shows once the home feed has loaded.
        ASSERT_TRUE(app_.waitFor("canvas", "shown", true)) << "the interface never showed";
    }
    json send(const std::string& command) {
        json answer = app_.send(command);
        EXPECT_TRUE(answer.value("ok", false)) << command << " -> " << answer.dump();
        return answer;
    }
    void openAccountTab() {
        send("press click.accountclick");
        send("frames 2");
    }
    void waitShown(const std::string& target, bool shown = true) {
        EXPECT_TRUE(app_.waitFor(target, "shown", shown)) << target << " never became " << (shown ? "shown" : "hidden");
    }
    std::string text(const std::string& target) { return send("get " + target).value("text", std::string()); }
    void tap(const std::string& target) { send("tap " + target); }
    void fill(const std::string& target, const std::string& value) { send("settext " + target + " " + value); }
    // Waits until a list holds at least one item.
    bool waitForItems(const std::string& list) {
        for (int i = 0; i < 100; ++i) {
            if (app_.send("get " + list).value("children", 0) > 0) return true;
            app_.send("wait 0.1");
        }
        return false;
    }
    // The registration's number form, up to the code screen.
    void askForRegistrationCode(const std::string& phone) {
        tap(P + "login/register");
        fill(P + "register/card/phone/field", phone);
        tap(P + "register/send");
        waitShown(P + "forgotsms");
    }
    // The completion form, once the code was taken.
    void completeRegistration(const std::string& password) {
        waitShown(P + "complete");
        fill(P + "complete/contentscroll/card/firstname/field", "سارا");
        fill(P + "complete/contentscroll/card/password/field", password);
        fill(P + "complete/contentscroll/card/repeat/field", password);
        tap(P + "complete/contentscroll/registerbtn");
    }
    int quit() { return app_.quit(); }
    LiveApp& app() { return app_; }

private:
    LiveApp app_;
};

struct AccountFlows : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-accounts-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::vector<std::string> secrets;  // every password and code used, to look for afterwards

    virtual std::vector<std::string> shopArgs() const { return {}; }
    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        ASSERT_TRUE(shop->start(shopArgs()));
    }
    void TearDown() override {
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }
    std::string codeFor(const std::string& phone) {
        std::string code = shop->lastSmsCode(phone);
        EXPECT_EQ(code.size(), 5u) << "no code in the shop's outbox for " << phone;
        secrets.push_back(code);
        return code;
    }
};

TEST_F(AccountFlows, RegisterRememberChangeEditRecover) {
    const std::string phone = "09351234567";
    const std::string firstPassword = "first-Pass1", secondPassword = "second-Pass2", thirdPassword = "third-Pass3";
    secrets = {firstPassword, secondPassword, thirdPassword};
    const auto dataA = dir / "phone-a";
    const auto dataB = dir / "phone-b";

    {   // Registration: number, code from the outbox, completion; "main" reopens logged in.
        Customer c(*shop, dataA);
        c.start();
        c.openAccountTab();
        c.askForRegistrationCode(phone);
        EXPECT_EQ(c.text(P + "forgotsms/card/number"), phone);
        c.fill(P + "forgotsms/card/code/field", codeFor(phone));
        c.completeRegistration(firstPassword);
        // The completion reopens "main", whose login at start then restores the session.
        EXPECT_TRUE(c.app().waitFor(A + "accountmenu", "active", true));
        EXPECT_EQ(c.text(A + "accountmenu/profile/phone"), phone);
        EXPECT_EQ(c.quit(), 0);
    }

    {   // A new start remembers the login; change the password, then the profile and the address.
        Customer c(*shop, dataA);
        c.start();
        EXPECT_TRUE(c.app().waitFor(A + "accountmenu", "active", true)) << "the remembered login";
        c.openAccountTab();
        EXPECT_EQ(c.text(A + "accountmenu/profile/name"), "سارا ");

        c.tap(A + "accountmenu/menu/password");
        c.waitShown(A + "newpassword");
        c.fill(A + "newpassword/card/current/field", firstPassword);
        c.fill(A + "newpassword/card/new/field", secondPassword);
        c.fill(A + "newpassword/card/confirm/field", secondPassword);
        c.tap(A + "newpassword/confirmbtn");
        c.waitShown(A + "passconfirm");
        c.tap(A + "passconfirm/card/ok");
        c.waitShown(A + "newpassword", false);

        c.tap(A + "accountmenu/menu/profile");
        c.waitShown(A + "completeinformation");
        EXPECT_EQ(c.text(A + "completeinformation/card/phonenumber/field"), phone);
        c.fill(A + "completeinformation/card/lastname/field", "احمدی");
        c.fill(A + "completeinformation/card/email/field", "sara@shop.ir");
        c.tap(A + "completeinformation/save");
        c.waitShown(A + "panelconfirmedit");
        EXPECT_EQ(c.text(A + "panelconfirmedit/card/text"), "اطلاعات شما با موفقیت تغییر یافت.");
        c.tap(A + "panelconfirmedit/card/ok");
        c.waitShown(A + "completeinformation", false);
        EXPECT_EQ(c.text(A + "accountmenu/profile/name"), "سارا احمدی");

        c.tap(A + "accountmenu/menu/address");
        c.waitShown(A + "addressac");
        c.fill(A + "addressac/card/staticphone/field", "02188776655");
        c.tap(A + "addressac/card/state/pick");
        c.waitShown(A + "pickers/stateobj");
        ASSERT_TRUE(c.waitForItems(A + "pickers/stateobj/card/scroll/list"));
        const std::string province = c.text(A + "pickers/stateobj/card/scroll/list/0/0");
        c.tap(A + "pickers/stateobj/card/scroll/list/0");
        c.waitShown(A + "pickers/stateobj", false);
        EXPECT_EQ(c.text(A + "addressac/card/state/field"), province);
        c.tap(A + "addressac/card/city/pick");
        c.waitShown(A + "pickers/cityobj");
        ASSERT_TRUE(c.waitForItems(A + "pickers/cityobj/card/scroll/list"));
        const std::string city = c.text(A + "pickers/cityobj/card/scroll/list/0/0");
        c.tap(A + "pickers/cityobj/card/scroll/list/0");
        c.waitShown(A + "pickers/cityobj", false);
        c.tap(A + "addressac/card/address");  // the read view gives way to the input
        c.waitShown(A + "addressac/card/address/field");
        c.fill(A + "addressac/card/address/field", "خیابان آزادی، پلاک ۱۲");
        c.fill(A + "addressac/card/codeposti/field", "1234567890");
        c.tap(A + "addressac/save");
        c.waitShown(A + "panelconfirmedit");
        EXPECT_EQ(c.text(A + "panelconfirmedit/card/text"), "اطلاعات شما با موفقیت ثبت گردید.");
        c.tap(A + "panelconfirmedit/card/ok");
        EXPECT_FALSE(province.empty());
        EXPECT_FALSE(city.empty());
        EXPECT_EQ(c.quit(), 0);
    }

    {   // The next start logs in with the changed password and shows the saved address.
        Customer c(*shop, dataA);
        c.start();
        EXPECT_TRUE(c.app().waitFor(A + "accountmenu", "active", true)) << "the new password is remembered";
        EXPECT_EQ(c.text(A + "addressac/card/codeposti/field"), "1234567890");
        EXPECT_EQ(c.text(A + "addressac/card/address/view/content/text"), "خیابان آزادی، پلاک ۱۲");
        EXPECT_EQ(c.quit(), 0);
    }

    {   // Another phone: recover the password by SMS and end up logged in.
        Customer c(*shop, dataB);
        c.start();
        c.openAccountTab();
        c.tap(P + "login/card/forgot");
        c.waitShown(P + "forgotPassField");
        c.fill(P + "forgotPassField/card/phone/field", phone);
        c.tap(P + "forgotPassField/send");
        c.waitShown(P + "forgotsms");
        c.fill(P + "forgotsms/card/code/field", codeFor(phone));
        c.waitShown(P + "newpass");
        c.fill(P + "newpass/card/password/field", thirdPassword);
        c.fill(P + "newpass/card/repeat/field", thirdPassword);
        // The login by code runs behind the form; give it its reply before saving.
        c.send("wait 1");
        c.tap(P + "newpass/save");
        EXPECT_TRUE(c.app().waitFor(A + "message/card/text", "text", "کلمه عبور با موفقیت تغییر یافت."));
        c.tap(A + "message/card/ok");
        EXPECT_TRUE(c.app().waitFor(A + "accountmenu", "active", true));
        EXPECT_EQ(c.text(A + "accountmenu/profile/name"), "سارا احمدی");
        EXPECT_EQ(c.quit(), 0);
    }

    {   // The reset password is the one remembered now.
        Customer c(*shop, dataB);
        c.start();
        EXPECT_TRUE(c.app().waitFor(A + "accountmenu", "active", true));
        EXPECT_EQ(c.quit(), 0);
    }

    // No secret in the clear anywhere in the two data folders (store, credential file,
    // log) or in the runs' standard error.
    for (const auto& folder : {dataA, dataB}) {
        ASSERT_TRUE(std::filesystem::exists(folder / "shopclient.log"));
        const auto stderrLog = folder.parent_path() / (folder.filename().string() + "-stderr.log");
        ASSERT_TRUE(std::filesystem::exists(stderrLog));
        for (const auto& secret : secrets) {
            EXPECT_TRUE(filesContaining(folder, secret).empty()) << "a secret in the clear under " << folder;
            EXPECT_FALSE(fileHolds(stderrLog, secret)) << "a secret in " << stderrLog;
        }
    }
}

// A shop that speaks the protocol exactly puts the code into its reply; the phone then
// compares the typed code itself and registration runs as before.
struct AccountFlowsCodeInReply : AccountFlows {
    std::vector<std::string> shopArgs() const override { return {"--sms-code-in-reply"}; }
};

TEST_F(AccountFlowsCodeInReply, RegistrationComparesTheCodeOnThePhone) {
    const std::string phone = "09357654321", password = "exact-Pass1";
    Customer c(*shop, dir / "phone-c");
    c.start();
    c.openAccountTab();
    c.askForRegistrationCode(phone);
    const std::string code = codeFor(phone);
    // A wrong code is caught on the phone, before anything reaches the shop.
    c.fill(P + "forgotsms/card/code/field", code == "11111" ? "22222" : "11111");
    c.waitShown(P + "forgotsms/card/wrong");
    c.fill(P + "forgotsms/card/code/field", code);
    c.waitShown(P + "forgotsms/card/right");
    c.completeRegistration(password);
    EXPECT_TRUE(c.app().waitFor(A + "accountmenu", "active", true));
    EXPECT_EQ(c.text(A + "accountmenu/profile/phone"), phone);
    EXPECT_EQ(c.quit(), 0);
}

}  // namespace
