// The reply envelope's bytes, field order and escapes included: clients read them as
// the shop has always written them.
#include "api/reply.h"

#include <gtest/gtest.h>

namespace shop {
namespace {

using api::Json;

TEST(Reply, EnvelopeBytes) {
    struct Case {
        api::Reply reply;
        const char* body;
    };
    Json record = api::Fields(5)
                      .add("id", "148")
                      .add("name", "مینا \"ک\" \\ \n")
                      .add("pro_vazn", std::int64_t{-7})
                      .add("is_fave", false)
                      .add("img_gallery1", Json::array({"a", "b"}))
                      .take();
    const Case cases[] = {
        {api::Reply::ok(record),
         R"({"status":"200","data":{"id":"148","name":"مینا \"ک\" \\ \n","pro_vazn":-7,"is_fave":false,"img_gallery1":["a","b"]}})"},
        {api::Reply::ok(Json::array({record["id"], Json::object()})), R"({"status":"200","data":["148",{}]})"},
        {api::Reply::fail(api::status::notFound, api::Envelope::List), R"({"status":"404","data":[]})"},
        {api::Reply::fail(api::status::badKey, api::Envelope::Record), R"({"status":"401","data":{}})"},
        {api::Reply::fail(api::status::tooLarge, api::Envelope::Text), R"({"status":"413","data":""})"},
        // Text that is not UTF-8 is replaced, not refused.
        {api::Reply::ok(Json("a\xFF" "b")), "{\"status\":\"200\",\"data\":\"a\xEF\xBF\xBD" "b\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reply.body(), c.body);
}

}  // namespace
}  // namespace shop
