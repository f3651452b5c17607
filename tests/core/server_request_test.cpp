// Server requests: the form on the wire, and how a completion step learns its outcome.
#include <gtest/gtest.h>

#include "core/server_request.h"
#include "platform/net/records/envelopes.h"
#include "tests/support/app_fixture.h"

using namespace platform;
using shop::ServerReply;
using shop::ServerRequest;
using testing_support::AppFixture;

namespace {

// Sends one request from a scene behaviour and keeps what its completion step saw.
struct Requests : ::testing::Test {
    AppFixture f;
    // Borrowed from the open scene and looked up in SetUp, so it is usable only after open() and
    // while that scene lives.
    Behaviour* owner = nullptr;
    std::vector<ServerReply> replies;
    // Turns true only after the wait in send(), which lets a test tell a step still waiting from
    // one that has finished.
    bool stepRan = false;

    void SetUp() override {
        f.settings.set("apiKey", "abcdefgh-ijklmno-pqrs-tuvwxy-z0123456789abcd");
        ASSERT_TRUE(f.open("regioen"));
        owner = f.app->scene()->behaviourByClass("regien");
        f.prefs.setString("url", "https://shop.test/api/");
    }

    // The parameters are taken by value because the coroutine outlives the call: they are copied
    // into its frame and stay valid over both waits, where references to a caller's temporaries
    // would dangle.
    Task send(std::string path, shop::FormFields fields) {
        ServerReply r = co_await ServerRequest(*owner, path, fields);
        co_await seconds(0.5);  // as the account screens do before showing the outcome
        stepRan = true;
        replies.push_back(std::move(r));
    }
};

// Base url and path are joined as they stand, so a leading slash in the path gives "api//login".
// The content type and key come first in the body, then the fields in their given order. Empty
// values are still sent ("limit="), and the trailing space in the name "offset " goes out as
// "offset+". Escaping works on UTF-8 bytes: "p@ss w&rd=" becomes "p%40ss+w%26rd%3D".
TEST_F(Requests, TheFormGoesOutExactlyAsTheShopExpects) {
    struct Case {
        std::string path;
        shop::FormFields fields;
        std::string url;
        std::string body;
    } cases[] = {
        {"/login",
         {{"phone", "09121234567"}, {"password", "p@ss w&rd="}},
         "https://shop.test/api//login",
         "content_type=application%2Fx-www-form-urlencoded&Api=abcdefgh-ijklmno-pqrs-tuvwxy-z0123456789abcd"
         "&phone=09121234567&password=p%40ss+w%26rd%3D"},
        {"get_SlideShow", {}, "https://shop.test/api/get_SlideShow",
         "content_type=application%2Fx-www-form-urlencoded&Api=abcdefgh-ijklmno-pqrs-tuvwxy-z0123456789abcd"},
        {"/get_favourites",
         {{"user_ID", "12"}, {"limit", ""}, {"offset ", ""}},
         "https://shop.test/api//get_favourites",
         "content_type=application%2Fx-www-form-urlencoded&Api=abcdefgh-ijklmno-pqrs-tuvwxy-z0123456789abcd"
         "&user_ID=12&limit=&offset+="},
        {"/search",
         {{"txt", "کیت"}},
         "https://shop.test/api//search",
         "content_type=application%2Fx-www-form-urlencoded&Api=abcdefgh-ijklmno-pqrs-tuvwxy-z0123456789abcd"
         "&txt=%DA%A9%DB%8C%D8%AA"},
    };
    for (auto& c : cases) {
        // No frame runs between this call and the checks, so the request must reach the transport
        // while the task is being started.
        owner->startTask("send", send(c.path, c.fields));
        auto& r = f.transport.lastRequest();
        EXPECT_TRUE(r.isPost());
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded");
    }
}

// SetUp has already stored another url, so the new host shows up only if the preference is read
// for each request.
TEST_F(Requests, TheBaseUrlIsReadWhenTheRequestIsMade) {
    f.prefs.setString("url", "https://other.test/api/");
    owner->startTask("send", send("/popular", {}));
    EXPECT_EQ(f.transport.lastRequest().url, "https://other.test/api//popular");
}

TEST_F(Requests, CompletionSeesReachabilityAndTheBodyAfterItsWait) {
    struct Case {
        bool online;
        bool broken;
        long status;
        std::string body;
        bool wantReachable;
        // Offline gives an unreachable reply with an empty body, even though the transport has an
        // answer ready. A broken transfer is also empty but still counts as reachable, and a 500
        // passes its body through, so callers must parse the body to learn the outcome.
        std::string wantBody;
    } cases[] = {
        {true, false, 200, R"({"status":"200","data":"12345"})", true, R"({"status":"200","data":"12345"})"},
        {false, false, 200, R"({"status":"200"})", false, ""},
        {true, true, 0, "", true, ""},
        {true, false, 500, "<html>error</html>", true, "<html>error</html>"},
    };
    for (auto& c : cases) {
        replies.clear();
        stepRan = false;
        owner->startTask("send", send("/sendsms", {{"phone", "0912"}, {"type", "0"}}));
        // Reachability changes after the request has started, so the flag in the reply reflects
        // the network at completion, not at sending.
        f.network.setReachable(c.online);
        if (c.broken) f.transport.failNext();
        else f.transport.replyNext(c.body, c.status);
        // 0.4 s stops short of the 0.5 s wait, and the further 0.2 s passes it at 0.6 s.
        f.run(0.4);
        EXPECT_FALSE(stepRan) << "the 0.5 s wait is in scaled time";
        f.run(0.2);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].reachable, c.wantReachable);
        EXPECT_EQ(replies[0].body, c.wantBody);
    }
}

TEST_F(Requests, AMalformedOrHtmlBodyParsesAsNothing) {
    // Covers an empty and a cut-off body, HTML, valid JSON that is an array and not an object, and
    // bytes that are not UTF-8. Each gives an empty optional.
    for (const char* body : {"", "{\"status\":\"200\",", "<html>500</html>", "[1,2]", "\xff\xfe"})
        EXPECT_FALSE(PhotoData1::CreateFromJSON(body).has_value()) << body;
    // Unknown members such as "extra" are ignored, and a "400" status still parses: judging the
    // status is left to the caller.
    auto ok = PhotoData3::CreateFromJSON(R"({"status":"400","data":"99999","extra":[1]})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->status, "400");
}

}  // namespace

namespace {

// A list reply is read no further than the request's own "limit" asked for.
TEST_F(Requests, AListReplyKeepsNoMoreRecordsThanTheRequestAskedFor) {
    std::string ten = R"({"status":"200","data":[)";
    for (int i = 0; i < 10; ++i) ten += std::string(i ? "," : "") + "{\"id\":\"" + std::to_string(i) + "\"}";
    ten += "]}";
    // Only a positive number caps the list: "6" keeps 6 of the ten. An empty, non-numeric or zero
    // limit means no cap, and "50" exceeds what was sent, so all ten stay.
    const std::pair<std::string, std::size_t> cases[] = {{"6", 6}, {"", 10}, {"50", 10}, {"six", 10}, {"0", 10}};
    for (const auto& [limit, kept] : cases) {
        replies.clear();
        shop::FormFields fields{{"limit", limit}, {"offset", ""}};
        owner->startTask("list", send("/popular", fields));
        f.transport.replyNext(ten);
        f.run(0.6);
        ASSERT_EQ(replies.size(), 1u) << limit;
        // The limit travels with the reply and is applied here, when the caller passes it to the
        // parser along with the body.
        const auto list = PhotoData::CreateFromJSON(replies[0].body, replies[0].recordLimit);
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->data.size(), kept) << "limit \"" << limit << "\"";
    }
}

}  // namespace
