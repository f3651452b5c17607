#pragma once
// "main" with its real scene files, driven frame by frame, with helpers for the account
// screens: paths of their nodes, typing, taps and answers to the scripted server.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "account/Login.h"
#include "account/Register.h"
#include "account/changepass.h"
#include "account/forgot.h"
#include "account/update.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace account_test {

inline const std::string A = "canvas/content/account/";
inline const std::string P = A + "loginregister/scroll/panels/";

struct MainScene : ::testing::Test {
    testing_support::AppFixture f;

    // The store as the app finds it when "main" opens.
    virtual void beforeOpen() {}

    void SetUp() override {
        f.prefs.setString("url", "https://shop.test/api/");
        beforeOpen();
        ASSERT_TRUE(f.open("main")) << f.app->scenes().lastError();
        f.frames();  // starts: the remembered login has run its first steps
        // The home feed keeps the interface behind the loading video until its own
        // requests are answered; these tests leave them waiting, so lift it by hand.
        setActive("canvas", true);
        setActive("loading", false);
    }

    platform::Node* node(const std::string& path) {
        platform::Node* n = f.node(path);
        EXPECT_NE(n, nullptr) << "no node " << path;
        return n;
    }
    bool shown(const std::string& path) { return node(path)->shown(); }
    bool active(const std::string& path) { return node(path)->activeSelf(); }
    void setActive(const std::string& path, bool on) { node(path)->setActive(on); }
    platform::InputField& input(const std::string& path) { return *node(path)->get<platform::InputField>(); }
    void type(const std::string& path, const std::string& text) { input(path).setText(text); }
    std::string text(const std::string& path) {
        platform::Node* n = node(path);
        if (auto* f = n->get<platform::InputField>()) return f->text;
        if (auto* t = n->get<platform::Text>()) return t->text;
        return "<no text>";
    }
    // Taps the button at `path` the way a finger does: bound taps, then run-time ones.
    void tap(const std::string& path) {
        auto* b = node(path)->get<platform::Button>();
        ASSERT_NE(b, nullptr) << path << " is not a button";
        b->tap();
    }
    // Opens the account tab's logged-out sub-panel k (1 to 6) alone.
    void showSubPanel(int k) {
        setActive("canvas/content/account", true);
        for (int i = 1; i <= 6; ++i) f.node(P.substr(0, P.size() - 1))->child(i)->setActive(i == k);
    }

    template <class T>
    T& controller() {
        T* c = f.app->scene()->find<T>();
        EXPECT_NE(c, nullptr);
        return *c;
    }

    // The newest request to a path, which must still be waiting for its answer.
    platform::TransferId pendingTo(const std::string& suffix) {
        auto list = f.transport.requestsTo(suffix);
        EXPECT_FALSE(list.empty()) << "no request to " << suffix;
        if (list.empty()) return 0;
        return list.back().id;
    }
    int countTo(const std::string& suffix) { return static_cast<int>(f.transport.requestsTo(suffix).size()); }
    void answer(const std::string& suffix, const std::string& body) {
        platform::TransferId id = pendingTo(suffix);
        if (id) f.transport.reply(id, 200, body);
    }
    void answerOffline(const std::string& suffix, const std::string& body) {
        f.network.setReachable(false);
        answer(suffix, body);
        f.frames();
    }

    std::string messageText() { return text(A + "message/card/text"); }
    bool messageShown() { return active(A + "message"); }
    void dismissMessage() { setActive(A + "message", false); }
    // The account message panel shows `message`; "" : it is not shown.
    void expectMessage(const std::string& message) {
        EXPECT_EQ(messageShown(), !message.empty());
        if (!message.empty()) {
            EXPECT_EQ(messageText(), message);
        }
    }
    bool loadingShown() { return active(A + "loading"); }
};

inline std::string reply(const std::string& status, const nlohmann::json& data = nlohmann::json::object()) {
    return nlohmann::json{{"status", status}, {"data", data}}.dump();
}

// A profile as the shop returns it from "/login" and "/register".
inline nlohmann::json profile() {
    return {{"upro_fname", "سارا"},        {"upro_lname", "احمدی"},       {"upro_state", "8"},
            {"upro_city", "301"},          {"state_name", "تهران"},        {"upro_address", "خیابان آزادی، پلاک ۱۲"},
            {"upro_citiy_Name", "تهران"},  {"uacc_email", "sara@shop.ir"}, {"uacc_username", "09121234567"},
            {"user_ID", "42"},             {"upro_reg_id", "desktopclient"}, {"upro_tell", "02188776655"},
            {"code_posti", "1234567890"}};
}

}  // namespace account_test
