// The request envelope as the client sends it: paths, the API key, and
// replies to malformed and hostile requests.
#include "server_fixture.h"

namespace shop::test {
namespace {

using Protocol = ServerFixture;

// Sends requests to the fixture's server and checks the status in the JSON reply together with the
// type of its data, which is an array for list endpoints even when the request fails. Tests of
// ordinary fields go through call, while callRaw takes the exact path and body, for odd slashes,
// bad keys and broken escapes. Tests that send harmful input finish with a plain request, to show
// that the server still answers.
TEST_F(Protocol, ServesEveryPathFormTheClientJoins) {
    // The base URL ends in "/", so "/login" arrives as "/api//login" and "get_SlideShow" as "/api/get_SlideShow".
    for (const char* path : {"/api//get_state", "/api/get_state", "/api//get_SlideShow", "/api/get_SlideShow", "/api///popular"}) {
        Json r = callRaw(path, clientForm({{"limit", "6"}, {"offset", ""}, {"user_id", ""}}));
        EXPECT_EQ(r["status"], "200") << path;
        EXPECT_TRUE(r["data"].is_array()) << path;
    }
}

TEST_F(Protocol, WrongOrMissingKeyIsRefusedWithTheEndpointsShape) {
    // The bodies carry a wrong key, the right key with one character more, its first 43
    // characters, no key field, and nothing at all. A key must match whole, so neither a longer
    // nor a shortened one passes.
    struct Case {
        const char* path;
        std::string body;
        bool listReply;
    };
    const Case cases[] = {
        {"/api//product_info", clientForm({{"id", "148"}, {"user_id", ""}}, "not-the-key"), false},
        {"/api//popular", clientForm({{"limit", "6"}}, std::string(kApiKey) + "x"), true},
        {"/api//popular", clientForm({{"limit", "6"}}, std::string(kApiKey).substr(0, 43)), true},
        {"/api//get_cart", "content_type=application%2Fx-www-form-urlencoded&user_id=1", true},
        {"/api//login", "", false},
    };
    for (const auto& c : cases) {
        Json r = callRaw(c.path, c.body);
        EXPECT_EQ(r["status"], "401") << c.path << " " << c.body;
        EXPECT_EQ(r["data"].is_array(), c.listReply) << c.path;
    }
}

TEST_F(Protocol, UnknownPathsAndMethodsGetAStatusReply) {
    EXPECT_EQ(call("/no_such_endpoint", {})["status"], "404");
    // The prefix alone names no endpoint.
    EXPECT_EQ(callRaw("/api/", clientForm({}))["status"], "404");
    httplib::Client cli("127.0.0.1", server_->port());
    auto get = cli.Get("/api//login");
    ASSERT_TRUE(get);
    EXPECT_EQ(Json::parse(get->body, nullptr, false)["status"], "404");
    // Outside the API the 404 is the HTTP status itself, not a field in a JSON body.
    EXPECT_EQ(cli.Get("/nothing/here.jpg")->status, 404);
}

TEST_F(Protocol, HostileValuesNeitherBreakTheServerNorTheData) {
    long long products = queryInt("SELECT COUNT(*) FROM products");
    const std::string longText(10000, 'x');
    // Quotes and SQL, search wildcards, great length, bytes that are not UTF-8, a negative number,
    // and one of twenty digits, more than 64 bits hold.
    const std::vector<std::string> values = {
        "' OR '1'='1", "1; DROP TABLE products; --", "\" )) UNION SELECT pass_hash FROM customers --", "%", "_",
        longText, std::string(2500, '\xD8') /* not valid UTF-8 once decoded as raw bytes below */, "-1", "99999999999999999999"};
    const char* paths[] = {"/login", "/search", "/product_info", "/products", "/get_cm", "/set_cm", "/add_cart", "/get_cart",
                           "/sendsms", "/register", "/generate_factor", "/get_favourites", "/add_off", "/pay"};
    for (const auto& v : values)
        for (const char* p : paths) {
            // The same value goes into every field, so whichever ones an endpoint reads, it meets
            // it: 9 values on 14 paths make 126 requests.
            Json r = call(p, {{"phone", v}, {"password", v}, {"txt", v}, {"id", v}, {"type", v}, {"user_id", v},
                              {"product_id", v}, {"count", v}, {"off_code", v}, {"Authority", v}, {"user_ID", v}, {"token", v}});
            ASSERT_TRUE(r.contains("status")) << p << " " << v.substr(0, 40) << " " << r.dump().substr(0, 200);
            // Any refusal will do here; only a 500, an error the server did not foresee, fails.
            EXPECT_NE(r["status"], "500") << p;
        }
    // Raw invalid UTF-8 and broken escapes in the body itself.
    for (std::string body : {clientForm({}) + "&txt=\xFF\xFE", clientForm({}) + "&txt=%E2%82", clientForm({}) + "&txt=%G1"}) {
        // %E2%82 is a three-byte character cut after two bytes, and %G1 is not hexadecimal. Both
        // get 422, as the raw bytes do.
        Json r = callRaw("/api//search", body);
        EXPECT_EQ(r["status"], "422");
        EXPECT_TRUE(r["data"].is_array());
    }
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM products"), products);
    EXPECT_EQ(call("/product_info", {{"id", "148"}, {"user_id", ""}})["status"], "200");
}

TEST_F(Protocol, SearchTreatsWildcardsAsText) {
    // As SQL patterns "%" would match every name and "_" any single character; 404 shows that they
    // were looked for literally and not found.
    for (const char* t : {"%", "_", "' OR 1=1 --"}) EXPECT_EQ(call("/search", {{"txt", t}, {"limit", ""}, {"offset", ""}})["status"], "404") << t;
}

TEST_F(Protocol, OversizedBodyGetsAStatusReplyAndTheServerGoesOn) {
    // The text alone is 2 * 1024 * 1024 = 2097152 bytes, before the other fields are added.
    std::string body = clientForm({{"txt", std::string(2 * 1024 * 1024, 'a')}});
    // The client gets the reply, not a reset, although the shop reads no more than the header.
    Json r = callRaw("/api//search", body);
    EXPECT_EQ(r["status"], "413") << r.dump();
    EXPECT_EQ(call("/get_state", {})["status"], "200");
}

}  // namespace
}  // namespace shop::test
