// Registration, login, recovery, password change and profile over real HTTP,
// in the order and with the fields the client's screens send.
#include "server_fixture.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <sys/stat.h>

namespace shop::test {
namespace {

const char* kPhone = "09121234567";

class AccountsWithHelpers : public ServerFixture {
protected:
    Json login(const std::string& phone, const std::string& password) {
        return call("/login", {{"phone", phone}, {"password", password}});
    }
    Json loginByCode(const std::string& phone, const std::string& code) {
        return call("/login", {{"phone", phone}, {"token", code}});
    }
    Json resetPassword(const std::string& phone, const std::string& password) {
        return call("/register", {{"newphone", phone}, {"email", ""}, {"fname", "x"}, {"lname", "y"}, {"reg_id", "placeholderid"},
                                  {"password", password}, {"address", ""}, {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""}});
    }
    // The change form: the stored profile and the NEW password.
    Json changePassword(const std::string& userId, const std::string& newPassword) {
        return callRaw("/api/register", clientForm({{"email", ""}, {"fname", "مینا"}, {"lname", ""}, {"newphone", kPhone},
                                                    {"reg_id", "placeholderid"}, {"password", newPassword}, {"user_id", userId}}));
    }
};

TEST_F(AccountsWithHelpers, RegistrationFlowDeliversTheCodeAndCreatesTheAccount) {
    Json sms = call("/sendsms", {{"phone", kPhone}, {"type", "0"}});
    ASSERT_EQ(sms["status"], "200");
    std::string code = sms["data"];
    EXPECT_EQ(code.size(), 5u);
    EXPECT_EQ(outboxCode(kPhone), code);
    struct stat st{};
    ASSERT_EQ(stat(options_.outbox_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    Fields form = {{"phone", kPhone}, {"email", ""}, {"fname", "مینا"}, {"lname", ""}, {"reg_id", "placeholderid"},
                   {"password", "secret1"}, {"address", ""}, {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""}, {"token", ""}};
    form.back().second = code == "00000" ? "11111" : "00000";
    EXPECT_EQ(call("/register", form)["status"], "403");
    form.back().second = code;
    Json reg = call("/register", form);
    ASSERT_EQ(reg["status"], "200");
    EXPECT_EQ(reg["data"]["uacc_username"], kPhone);
    EXPECT_EQ(reg["data"]["upro_fname"], "مینا");
    for (const char* member : {"user_ID", "uacc_email", "upro_lname", "upro_state", "upro_city", "state_name", "upro_citiy_Name",
                               "upro_address", "upro_reg_id", "upro_tell", "code_posti"})
        EXPECT_TRUE(reg["data"].contains(member)) << member;
    // The code is spent; the client's automatic login uses the password.
    EXPECT_EQ(call("/register", form)["status"], "409");
    Json in = login(kPhone, "secret1");
    EXPECT_EQ(in["status"], "200");
    EXPECT_EQ(in["data"]["user_ID"], reg["data"]["user_ID"]);
    EXPECT_EQ(login(kPhone, "secret2")["status"], "403");
    EXPECT_EQ(login("09120000000", "secret1")["status"], "403");
    // Now registered: a second registration code is refused, a recovery code is not.
    EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "0"}})["status"], "404");
    EXPECT_EQ(call("/sendsms", {{"phone", "09350000000"}, {"type", "1"}})["status"], "505");
}

TEST_F(AccountsWithHelpers, CodesAreLimitedPerNumberAndWindow) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "0"}})["status"], "200") << i;
    Json fourth = call("/sendsms", {{"phone", kPhone}, {"type", "0"}});
    EXPECT_EQ(fourth["status"], "400");
    EXPECT_EQ(fourth["data"], "");
    EXPECT_EQ(call("/sendsms", {{"phone", "09127654321"}, {"type", "0"}})["status"], "200");  // another number is not affected
    exec("UPDATE sms_sent SET sent_at = sent_at - 601");
    EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "0"}})["status"], "200");
}

TEST_F(AccountsWithHelpers, RecoveryFlowNeedsTheCodeLoginFirst) {
    std::string id = registerCustomer(kPhone, "oldpass");
    // Without a login by code the reset form proves nothing.
    EXPECT_EQ(resetPassword(kPhone, "newpass")["status"], "403");

    std::string code = call("/sendsms", {{"phone", kPhone}, {"type", "1"}})["data"];
    EXPECT_EQ(loginByCode(kPhone, code == "12345" ? "54321" : "12345")["status"], "403");
    Json byCode = loginByCode(kPhone, code);
    ASSERT_EQ(byCode["status"], "200");
    EXPECT_EQ(byCode["data"]["user_ID"], id);
    EXPECT_EQ(loginByCode(kPhone, code)["status"], "403");  // single use

    Json reset = resetPassword(kPhone, "newpass");
    ASSERT_EQ(reset["status"], "200");
    EXPECT_EQ(reset["data"]["user_ID"], id);
    EXPECT_EQ(reset["data"]["upro_fname"], "مینا");  // the profile the form echoes is not written over
    EXPECT_EQ(login(kPhone, "newpass")["status"], "200");
    EXPECT_EQ(login(kPhone, "oldpass")["status"], "403");
    EXPECT_EQ(resetPassword(kPhone, "thirdpass")["status"], "403");  // one reset per proof
}

TEST_F(AccountsWithHelpers, CodesExpireAndLockAfterRepeatedMisses) {
    registerCustomer(kPhone, "oldpass");
    std::string code = call("/sendsms", {{"phone", kPhone}, {"type", "1"}})["data"];
    exec("UPDATE sms_codes SET issued_at = issued_at - 601");
    EXPECT_EQ(loginByCode(kPhone, code)["status"], "403");

    code = call("/sendsms", {{"phone", kPhone}, {"type", "1"}})["data"].get<std::string>();
    std::string wrong = code == "99999" ? "88888" : "99999";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loginByCode(kPhone, wrong)["status"], "403");
    EXPECT_EQ(loginByCode(kPhone, code)["status"], "403");
}

TEST_F(AccountsWithHelpers, PasswordChangeFollowsALoginAndOnlyOnce) {
    std::string id = registerCustomer(kPhone, "oldpass");
    EXPECT_EQ(changePassword(id, "newpass")["status"], "403");  // no login yet
    ASSERT_EQ(login(kPhone, "oldpass")["status"], "200");
    EXPECT_EQ(changePassword(std::to_string(std::stoi(id) + 1), "newpass")["status"], "403");  // someone else's id
    Json changed = changePassword(id, "newpass");
    ASSERT_EQ(changed["status"], "200");
    EXPECT_TRUE(changed["data"].is_array());
    EXPECT_EQ(login(kPhone, "newpass")["status"], "200");
    EXPECT_EQ(changePassword(id, "p4ssw0rd")["status"], "200");  // the login above opened a new window
    EXPECT_EQ(changePassword(id, "another1")["status"], "403");
    // A login too long ago proves nothing any more.
    ASSERT_EQ(login(kPhone, "p4ssw0rd")["status"], "200");
    exec("UPDATE customers SET last_login_at = last_login_at - 901");
    EXPECT_EQ(changePassword(id, "another1")["status"], "403");
}

TEST_F(AccountsWithHelpers, ProfileAndAddressNeedTheStoredPassword) {
    std::string id = registerCustomer(kPhone, "oldpass");
    Fields profile = {{"newphone", kPhone}, {"email", "mina@example.ir"}, {"fname", "مینا"}, {"lname", "کاظمی"},
                      {"reg_id", "placeholderid"}, {"password", "wrongpass"}, {"user_id", id}};
    EXPECT_EQ(call("/register", profile)["status"], "403");
    profile[5].second = "oldpass";
    Json p = call("/register", profile);
    ASSERT_EQ(p["status"], "200");
    ASSERT_TRUE(p["data"].is_array());
    EXPECT_EQ(p["data"][0]["upro_lname"], "کاظمی");

    Fields address = {{"email", "mina@example.ir"}, {"fname", "مینا"}, {"lname", "کاظمی"}, {"reg_id", "placeholderid"},
                      {"password", "oldpass"}, {"user_id", id}, {"state_ID_fk", "4"}, {"cityn", "کاشان"},
                      {"newphone", kPhone}, {"address", "خیابان امیرکبیر، کوچه ۱۲"}, {"postal", "8715987654"}, {"tell", "03155551234"}};
    Json a = call("/register", address);
    ASSERT_EQ(a["status"], "200");
    ASSERT_TRUE(a["data"].is_object());
    EXPECT_EQ(a["data"]["upro_citiy_Name"], "کاشان");
    EXPECT_EQ(a["data"]["state_name"], "اصفهان");
    EXPECT_EQ(a["data"]["code_posti"], "8715987654");
    EXPECT_EQ(login(kPhone, "oldpass")["data"]["upro_address"], "خیابان امیرکبیر، کوچه ۱۲");

    // A number that belongs to another customer cannot be taken over.
    registerCustomer("09130000000", "otherpass");
    profile[0].second = "09130000000";
    EXPECT_EQ(call("/register", profile)["status"], "409");
}

TEST_F(AccountsWithHelpers, NeitherCodesNorPasswordsReachTheLog) {
    std::ostringstream captured;
    auto previous = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));
    spdlog::set_default_logger(logger);
    registerCustomer(kPhone, "hunter22");
    login(kPhone, "hunter22");
    login(kPhone, "wrong-guess");
    std::string code = call("/sendsms", {{"phone", kPhone}, {"type", "1"}})["data"];
    loginByCode(kPhone, code);
    resetPassword(kPhone, "fresh-pass");
    spdlog::set_default_logger(previous);
    std::string log = captured.str();
    EXPECT_NE(log.find("code sent to " + std::string(kPhone)), std::string::npos) << log;
    // The number itself may contain the code's digits; look for the code elsewhere.
    for (auto at = log.find(kPhone); at != std::string::npos; at = log.find(kPhone)) log.replace(at, 11, "<phone>");
    for (const std::string& secret : {std::string("hunter22"), std::string("wrong-guess"), std::string("fresh-pass"), code,
                                      std::string(kApiKey)})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace shop::test
