// Registration, login, recovery, password change and profile over real HTTP,
// in the order and with the fields the client's screens send.
#include "server_fixture.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <sys/stat.h>

namespace shop::test {
namespace {

// Plays the client against the running server and judges each step by the status string and data
// of the JSON reply. Registration, reset, password change, profile and address all post to the
// same register endpoint, and the fields a form carries decide what it may do. The server keeps
// state between calls, so order matters: a code is requested before it is used, and a login by
// code comes before a reset. Time limits are tested by moving stored times back in the database,
// and changed options take effect through a restart.
const char* kPhone = "09121234567";

// The helpers return the whole reply and check nothing themselves, so a test can expect a refusal
// as easily as a success.
class AccountsWithHelpers : public ServerFixture {
protected:
    Json login(const std::string& phone, const std::string& password) {
        return call("/login", {{"phone", phone}, {"password", password}});
    }
    // Uses the same endpoint as login(), with the code in "token" in place of the password.
    Json loginByCode(const std::string& phone, const std::string& code) {
        return call("/login", {{"phone", phone}, {"token", code}});
    }
    // Carries neither a code nor the current password nor a user id, so only an earlier
    // loginByCode() for the number can justify it. The names "x" and "y" differ from the
    // registered ones on purpose: a reset that wrote the profile would show up in upro_fname.
    Json resetPassword(const std::string& phone, const std::string& password) {
        return call("/register", {{"newphone", phone}, {"email", ""}, {"fname", "x"}, {"lname", "y"}, {"reg_id", "placeholderid"},
                                  {"password", password}, {"address", ""}, {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""}});
    }
    // The change form: the stored profile, the NEW password and, last, the current one
    // (left out entirely when `current` is nullptr, as older clients send it).
    Json changePassword(const std::string& userId, const std::string& newPassword, const char* current = nullptr) {
        // The number is fixed to kPhone, so the customer under test has to be registered with it;
        // userId alone varies when a test tries another id.
        Fields form = {{"email", ""}, {"fname", "مینا"}, {"lname", ""}, {"newphone", kPhone},
                       {"reg_id", "placeholderid"}, {"password", newPassword}, {"user_id", userId}};
        if (current) form.emplace_back("current_password", current);
        return call("register", form);
    }
};

TEST_F(AccountsWithHelpers, RegistrationFlowDeliversTheCodeAndCreatesTheAccount) {
    Json sms = call("/sendsms", {{"phone", kPhone}, {"type", "0"}});
    ASSERT_EQ(sms["status"], "200");
    EXPECT_EQ(sms["data"], "") << "the code reaches the phone only";
    // The outbox stands in for the phone: it is the one place where the test can read the code, as
    // the reply's data is empty.
    std::string code = outboxCode(kPhone);
    EXPECT_EQ(code.size(), 5u);
    struct stat st{};
    ASSERT_EQ(stat(options_.outbox_path.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type: a regular file's 0100600 becomes
    // 0600, readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600);

    Fields form = {{"phone", kPhone}, {"email", ""}, {"fname", "مینا"}, {"lname", ""}, {"reg_id", "placeholderid"},
                   {"password", "secret1"}, {"address", ""}, {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""}, {"token", ""}};
    // The token must stay the last field, because back() fills it in. The wrong code is chosen to
    // differ from the real one, whatever that is, and this one miss must leave the real code
    // usable for the next call.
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
    // A wrong password and an unknown number get the same status, so the reply does not tell which
    // numbers have an account.
    EXPECT_EQ(login(kPhone, "secret2")["status"], "403");
    EXPECT_EQ(login("09120000000", "secret1")["status"], "403");
    // Now registered: a second registration code is refused, a recovery code is not.
    EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "0"}})["status"], "404");
    // Type 1 asks for a recovery code, and a number without an account gets 505.
    EXPECT_EQ(call("/sendsms", {{"phone", "09350000000"}, {"type", "1"}})["status"], "505");
}

TEST_F(AccountsWithHelpers, CodesAreLimitedPerNumberAndWindow) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "0"}})["status"], "200") << i;
    Json fourth = call("/sendsms", {{"phone", kPhone}, {"type", "0"}});
    EXPECT_EQ(fourth["status"], "400");
    EXPECT_EQ(fourth["data"], "");
    EXPECT_EQ(call("/sendsms", {{"phone", "09127654321"}, {"type", "0"}})["status"], "200");  // another number is not affected
    // Ageing the rows by 601 replaces the wait for the window to pass. There is no WHERE clause,
    // so the rows of both numbers move.
    exec("UPDATE sms_sent SET sent_at = sent_at - 601");
    EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "0"}})["status"], "200");
}

TEST_F(AccountsWithHelpers, CodesAreLimitedPerClientAddressOverAllNumbers) {
    // The running server was started with the earlier options, so the new bound needs the restart
    // below.
    options_.codes_per_address = 4;
    restart();
    // Gives eleven digits for a single-digit i only: 4 becomes 09120000004, while 10 would make a
    // twelve-digit number, which the shop refuses as invalid. A new number for each request keeps
    // the limit of three per number out of play.
    auto number = [](int i) { return "0912000000" + std::to_string(i); };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(callFrom("127.0.0.2", "/sendsms", {{"phone", number(i)}, {"type", "0"}})["status"], "200") << i;
    Json refused = callFrom("127.0.0.2", "/sendsms", {{"phone", number(4)}, {"type", "0"}});
    EXPECT_EQ(refused["status"], "400");
    EXPECT_EQ(outboxCode(number(4)), "") << "no code was sent";
    // Another client is not affected, and the bound lifts after the window.
    EXPECT_EQ(callFrom("127.0.0.3", "/sendsms", {{"phone", number(4)}, {"type", "0"}})["status"], "200");
    // The bound per address counts rows of sms_requests, while the limit per number above is
    // lifted through sms_sent. Number 5 has not been used before, so only the address could still
    // hold it back.
    exec("UPDATE sms_requests SET sent_at = sent_at - 601");
    EXPECT_EQ(callFrom("127.0.0.2", "/sendsms", {{"phone", number(5)}, {"type", "0"}})["status"], "200");
}

// Not "400", which means too many codes: registering such a number is refused as invalid,
// and no customer has it.
TEST_F(AccountsWithHelpers, NumbersTheShopCannotReadAreInvalidOrUnknown) {
    // In turn: no leading zero, international form, ten digits, twelve digits, kPhone in Persian
    // digits, letters and nothing. The Persian form is refused rather than converted.
    for (const char* phone : {"98912123456", "+989121234567", "0912123456", "091212345678", "۰۹۱۲۱۲۳۴۵۶۷", "abc", ""}) {
        Json r = call("/sendsms", {{"phone", phone}, {"type", "0"}});
        EXPECT_EQ(r["status"], "422") << phone;
        EXPECT_EQ(r["data"], "") << phone;
        EXPECT_EQ(call("/sendsms", {{"phone", phone}, {"type", "1"}})["status"], "505") << phone;
    }
    // The number is valid here, so the 422 comes from the unknown type.
    EXPECT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "7"}})["status"], "422");
}

TEST_F(AccountsWithHelpers, TheOlderProtocolPutsTheCodeInTheReply) {
    // With this option the code goes out both ways: the reply must carry the same five digits as
    // the outbox.
    options_.sms_code_in_reply = true;
    restart();
    Json sms = call("/sendsms", {{"phone", kPhone}, {"type", "0"}});
    ASSERT_EQ(sms["status"], "200");
    EXPECT_EQ(sms["data"], outboxCode(kPhone));
    EXPECT_EQ(sms["data"].get<std::string>().size(), 5u);
}

TEST_F(AccountsWithHelpers, ANumberAloneTakesOverNoAccount) {
    std::string victim = registerCustomer(kPhone, "victim-pass");
    // This login matters for the change without a current password further down: with
    // legacy_password_change on, a recent login would be enough for it, and here it must not be.
    ASSERT_EQ(login(kPhone, "victim-pass")["status"], "200");  // the victim was just here
    // A recovery code asked by someone else is not shown to them.
    Json sms = call("/sendsms", {{"phone", kPhone}, {"type", "1"}});
    ASSERT_EQ(sms["status"], "200");
    EXPECT_EQ(sms["data"], "");
    const std::string code = outboxCode(kPhone);
    // A guess that happens to be the real code is skipped. Three misses also stay below the five
    // that lock a code, so each refusal is due to the guess itself.
    for (const char* guess : {"00000", "12345", "99999"})
        if (guess != code) EXPECT_EQ(loginByCode(kPhone, guess)["status"], "403") << guess;
    // A recovery code has been sent but nobody has logged in with it, and sending alone must not
    // open the reset.
    EXPECT_EQ(resetPassword(kPhone, "taken-over")["status"], "403");
    // The victim's id with a new password, without or with a wrong current password.
    EXPECT_EQ(changePassword(victim, "taken-over")["status"], "403");
    EXPECT_EQ(changePassword(victim, "taken-over", "a-guess")["status"], "403");
    // Registering a number that is not the caller's needs the code sent to it.
    call("/sendsms", {{"phone", "09127777777"}, {"type", "0"}});
    // A code for this number is waiting, yet the form leaves the token empty, as someone without
    // the phone would have to.
    Json reg = call("/register", {{"phone", "09127777777"}, {"email", ""}, {"fname", "x"}, {"lname", ""}, {"reg_id", "placeholderid"},
                                  {"password", "squatter1"}, {"address", ""}, {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""},
                                  {"token", ""}});
    EXPECT_EQ(reg["status"], "403");
    EXPECT_EQ(login(kPhone, "victim-pass")["status"], "200");
    EXPECT_EQ(login(kPhone, "taken-over")["status"], "403");
}

TEST_F(AccountsWithHelpers, RecoveryFlowNeedsTheCodeLoginFirst) {
    std::string id = registerCustomer(kPhone, "oldpass");
    // Without a login by code the reset form proves nothing.
    EXPECT_EQ(resetPassword(kPhone, "newpass")["status"], "403");

    ASSERT_EQ(call("/sendsms", {{"phone", kPhone}, {"type", "1"}})["status"], "200");
    std::string code = outboxCode(kPhone);
    // The wrong guess switches to 54321 if the real code is 12345. One miss must not use up the
    // code, since the next line logs in with it.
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
    call("/sendsms", {{"phone", kPhone}, {"type", "1"}});
    std::string code = outboxCode(kPhone);
    // Makes the code older than its lifetime without waiting, so that even the right code is
    // refused.
    exec("UPDATE sms_codes SET issued_at = issued_at - 601");
    EXPECT_EQ(loginByCode(kPhone, code)["status"], "403");

    call("/sendsms", {{"phone", kPhone}, {"type", "1"}});
    code = outboxCode(kPhone);
    std::string wrong = code == "99999" ? "88888" : "99999";
    // Five misses lock the code, so the sixth try below fails although it is correct. The wrong
    // code is picked to differ from the real one, or the loop could log in.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loginByCode(kPhone, wrong)["status"], "403");
    EXPECT_EQ(loginByCode(kPhone, code)["status"], "403");
}

TEST_F(AccountsWithHelpers, PasswordChangeNeedsTheCurrentPasswordAsOftenAsWanted) {
    std::string id = registerCustomer(kPhone, "oldpass");
    EXPECT_EQ(changePassword(id, "newpass", "wrongpass")["status"], "403");
    EXPECT_EQ(changePassword(std::to_string(std::stoi(id) + 1), "newpass", "oldpass")["status"], "403");  // someone else's id
    // The current password is right here, so the new one's length is the only ground for refusal,
    // with 422 instead of 403.
    EXPECT_EQ(changePassword(id, "abc", "oldpass")["status"], "422");                                      // too short
    // No login first, and one change after the other.
    Json changed = changePassword(id, "newpass", "oldpass");
    ASSERT_EQ(changed["status"], "200");
    // A password change answers with an array holding the customer, while the reset in the
    // recovery flow answers with the object itself.
    ASSERT_TRUE(changed["data"].is_array());
    EXPECT_EQ(changed["data"][0]["user_ID"], id);
    EXPECT_EQ(changePassword(id, "p4ssw0rd", "newpass")["status"], "200");
    EXPECT_EQ(changePassword(id, "third-one", "p4ssw0rd")["status"], "200");
    EXPECT_EQ(login(kPhone, "third-one")["status"], "200");
    for (const char* old : {"oldpass", "newpass", "p4ssw0rd"}) EXPECT_EQ(login(kPhone, old)["status"], "403") << old;
}

TEST_F(AccountsWithHelpers, TheOlderChangeFormFollowsALoginAndOnlyOnce) {
    // With this option a recent login takes the place of the current password, which
    // changePassword() leaves out when given two arguments.
    options_.legacy_password_change = true;
    restart();
    std::string id = registerCustomer(kPhone, "oldpass");
    EXPECT_EQ(changePassword(id, "newpass")["status"], "403");  // no login yet
    ASSERT_EQ(login(kPhone, "oldpass")["status"], "200");
    // The refused try with another id must not use up the login, because the next change relies on
    // it.
    EXPECT_EQ(changePassword(std::to_string(std::stoi(id) + 1), "newpass")["status"], "403");  // someone else's id
    ASSERT_EQ(changePassword(id, "newpass")["status"], "200");
    EXPECT_EQ(login(kPhone, "newpass")["status"], "200");
    EXPECT_EQ(changePassword(id, "p4ssw0rd")["status"], "200");  // the login above opened a new window
    EXPECT_EQ(changePassword(id, "another1")["status"], "403");
    // A login too long ago proves nothing any more.
    ASSERT_EQ(login(kPhone, "p4ssw0rd")["status"], "200");
    // Moves the login back by 901, beyond the time it counts for. The login just above is unused,
    // so age is the only reason for the refusal.
    exec("UPDATE customers SET last_login_at = last_login_at - 901");
    EXPECT_EQ(changePassword(id, "another1")["status"], "403");
}

TEST_F(AccountsWithHelpers, ProfileAndAddressNeedTheStoredPassword) {
    std::string id = registerCustomer(kPhone, "oldpass");
    // The test changes these fields by position: 0 is the number and 5 the password, and in the
    // address form below the password is 4. Inserting or reordering fields means changing those
    // indexes too.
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
    // The form sends the state as id 4 and gets its name back, whereas the city is sent and
    // returned as text.
    EXPECT_EQ(a["data"]["state_name"], "اصفهان");
    EXPECT_EQ(a["data"]["code_posti"], "8715987654");
    // A new login reads the address back, which shows it was stored and not just echoed.
    EXPECT_EQ(login(kPhone, "oldpass")["data"]["upro_address"], "خیابان امیرکبیر، کوچه ۱۲");

    // A number that belongs to another customer cannot be taken over, and the login name
    // cannot be cleared.
    registerCustomer("09130000000", "otherpass");
    // The stored password is still in the form, so 409 and 422 come from the number alone. The
    // login after them shows that neither refusal touched the account.
    profile[0].second = "09130000000";
    EXPECT_EQ(call("/register", profile)["status"], "409");
    profile[0].second = "";
    EXPECT_EQ(call("/register", profile)["status"], "422");
    EXPECT_EQ(login(kPhone, "oldpass")["status"], "200");

    // Neither form ever changes the password, whatever else it carries.
    profile[0].second = kPhone;
    // Both forms treat "password" as proof, not as a new value, so an unknown one is refused.
    // Adding current_password does not turn the address form into a password change either: it
    // passes again once field 4 holds the stored password, with the extra field still there.
    profile[5].second = "brand-new";
    EXPECT_EQ(call("/register", profile)["status"], "403");
    address[4].second = "brand-new";
    address.emplace_back("current_password", "oldpass");
    EXPECT_EQ(call("/register", address)["status"], "403");
    address[4].second = "oldpass";
    EXPECT_EQ(call("/register", address)["status"], "200");
    EXPECT_EQ(login(kPhone, "oldpass")["status"], "200");
    EXPECT_EQ(login(kPhone, "brand-new")["status"], "403");
}

TEST_F(AccountsWithHelpers, NeitherCodesNorPasswordsReachTheLog) {
    std::ostringstream captured;
    auto previous = spdlog::default_logger();
    // The server logs through spdlog's default logger in this process, so swapping it captures the
    // server's lines too. The _mt sink locks, as lines may come from several threads.
    auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));
    spdlog::set_default_logger(logger);
    registerCustomer(kPhone, "hunter22");
    login(kPhone, "hunter22");
    login(kPhone, "wrong-guess");
    call("/sendsms", {{"phone", kPhone}, {"type", "1"}});
    std::string code = outboxCode(kPhone);
    // The login by code comes first so that the reset is accepted and its logging is covered as
    // well.
    loginByCode(kPhone, code);
    resetPassword(kPhone, "fresh-pass");
    // The sink writes into the local stream, so the old logger has to be back before that stream
    // goes out of scope.
    spdlog::set_default_logger(previous);
    std::string log = captured.str();
    // Proves that the capture worked; with an empty log the searches below would pass without
    // showing anything.
    EXPECT_NE(log.find("code sent to " + std::string(kPhone)), std::string::npos) << log;
    // The number itself may contain the code's digits; look for the code elsewhere.
    for (auto at = log.find(kPhone); at != std::string::npos; at = log.find(kPhone)) log.replace(at, 11, "<phone>");
    for (const std::string& secret : {std::string("hunter22"), std::string("wrong-guess"), std::string("fresh-pass"), code,
                                      std::string(kApiKey)})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace shop::test
