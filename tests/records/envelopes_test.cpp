// The reply envelopes: what counts as a reply at all, and how `status` and `data` read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/records/envelopes.h"
#include "tests/store/log_capture.h"

namespace {

using platform::PhotoData;
using platform::PhotoData1;
using platform::PhotoData3;

// None of these is one JSON object, so no envelope may come out of them.
TEST(Envelopes, BodiesThatAreNotOneObjectGiveNothing) {
    const std::string html500 =
        "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
        "<body><h1>Internal Server Error</h1></body></html>";
    // Bodies are std::string because one holds a NUL byte. Its length of 15 is given by hand,
    // since building it from a plain C string would stop at the NUL and leave a body that is
    // merely cut short. The deep case closes all of its 5000 brackets, so its depth is what sets
    // it apart from the cut ones.
    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"empty", ""},
        {"blank", " \r\n\t"},
        {"HTML error page", html500},
        {"cut short after the brace", "{"},
        {"cut short in a member", R"({"status":"200","data":[{"id":"1","na)"},
        {"cut short before the close", R"({"status":"200","data":[])"},
        {"array", R"([{"status":"200"}])"},
        {"empty array", "[]"},
        {"text", R"("200")"},
        {"number", "200"},
        {"null", "null"},
        {"two objects", R"({"status":"200"}{"status":"200"})"},
        {"trailing words", R"({"status":"200"} and more)"},
        {"invalid UTF-8 byte", "{\"status\":\"200\",\"data\":\"\xff\"}"},
        {"overlong UTF-8", "{\"status\":\"\xc0\xaf\"}"},
        {"UTF-8 cut inside a letter", "{\"status\":\"\xd8\"}"},
        {"lone surrogate escape", R"({"status":"\ud800"})"},
        {"single quotes", "{'status':'200'}"},
        {"trailing comma", R"({"status":"200",})"},
        {"nested too deep", R"({"data":)" + std::string(5000, '[') + std::string(5000, ']') + "}"},
        {"NUL byte inside", std::string("{\"status\":\"2\0\"}", 15)},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        // A new capture for each body keeps the count apart: three refusals, one from each
        // envelope type, give three lines.
        store_test::LogCapture log;
        EXPECT_FALSE(PhotoData::CreateFromJSON(body));
        EXPECT_FALSE(PhotoData1::CreateFromJSON(body));
        EXPECT_FALSE(PhotoData3::CreateFromJSON(body));
        EXPECT_EQ(log.lines(), 3) << "one line per refused reply:\n" << log.text();
    }
}

TEST(Envelopes, RefusedRepliesAreNotCopiedIntoTheLog) {
    store_test::LogCapture log;
    // The first body lacks its closing brace and the second is complete JSON but an array, so a
    // syntax error and a wrong outer shape are both covered. A log line that quoted the body or
    // the text near the error would contain the number.
    EXPECT_FALSE(PhotoData3::CreateFromJSON(R"({"status":"200","data":"73914")"));
    EXPECT_FALSE(PhotoData3::CreateFromJSON(R"(["73914"])"));
    EXPECT_EQ(log.text().find("73914"), std::string::npos) << log.text();
}

TEST(Envelopes, ListReplyReadsEveryRecordInOrder) {
    auto reply = PhotoData::CreateFromJSON(R"({"status":"200","data":[
        {"id":"1","name":"a"}, 5, {"id":"3"}, null, {}], "total": 5})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, "200");
    // Five elements went in, two of them not objects, and five records come out; dropping the bad
    // ones would shift the records after them. The extra total is ignored.
    ASSERT_EQ(reply->data.size(), 5u);
    EXPECT_EQ(reply->data[0].name, "a");
    EXPECT_EQ(reply->data[1].id, "");  // not an object: a record of defaults keeps its place
    EXPECT_EQ(reply->data[1].kashk, 1);
    EXPECT_EQ(reply->data[2].id, "3");
    EXPECT_EQ(reply->data[3].id, "");
}

TEST(Envelopes, DataOfTheWrongShapeReadsAsEmpty) {
    // The fragments bring their own leading comma, so the empty one leaves data out altogether. In
    // this and the next two loops a wrong data leaves the reply standing and its status readable.
    for (const char* data : {"", R"(,"data":null)", R"(,"data":{"id":"1"})", R"(,"data":"x")", R"(,"data":7)"}) {
        SCOPED_TRACE(data);
        auto list = PhotoData::CreateFromJSON(std::string(R"({"status":"200")") + data + "}");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->status, "200");
        EXPECT_TRUE(list->data.empty());
    }
    // A single record is wanted here, so a list holding one record is the wrong shape and is not
    // unwrapped.
    for (const char* data : {"", R"(,"data":null)", R"(,"data":[{"id":"1"}])", R"(,"data":"x")", R"(,"data":false)"}) {
        SCOPED_TRACE(data);
        auto single = PhotoData1::CreateFromJSON(std::string(R"({"status":"200")") + data + "}");
        ASSERT_TRUE(single);
        EXPECT_EQ(single->status, "200");
        EXPECT_EQ(single->data.id, "");
        EXPECT_EQ(single->data.user_ID, "");
        EXPECT_EQ(single->data.kashk, 1);
    }
    // This envelope takes data as text alone: the number 4821 is not converted, nor is the text
    // taken out of a list.
    for (const char* data : {"", R"(,"data":null)", R"(,"data":4821)", R"(,"data":["4821"])", R"(,"data":{})"}) {
        SCOPED_TRACE(data);
        auto code = PhotoData3::CreateFromJSON(std::string(R"({"status":"200")") + data + "}");
        ASSERT_TRUE(code);
        EXPECT_EQ(code->status, "200");
        EXPECT_EQ(code->data, "");
    }
}

TEST(Envelopes, StatusIsTextOnly) {
    struct Case {
        const char* body;
        const char* status;
    };
    // An object without a usable status is still a reply, with an empty status: that covers the
    // number 200, null, no member at all and a capital S. When status is repeated the last one
    // counts, so 505 wins over 200.
    for (const Case& c : {Case{R"({"status":"400","data":"x"})", "400"}, Case{R"({"status":200})", ""},
                          Case{R"({"status":null})", ""}, Case{R"({})", ""},
                          Case{R"({"Status":"200"})", ""}, Case{R"({"status":"200","status":"505"})", "505"}}) {
        SCOPED_TRACE(c.body);
        auto reply = PhotoData3::CreateFromJSON(c.body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
    }
}

TEST(Envelopes, PersianTextRoundTrips) {
    // "کیت چوبی تخت جمشید" in UTF-8, once written out and once as JSON escapes.
    const std::string persian =
        "\xDA\xA9\xDB\x8C\xD8\xAA \xDA\x86\xD9\x88\xD8\xA8\xDB\x8C \xD8\xAA\xD8\xAE\xD8\xAA "
        "\xD8\xAC\xD9\x85\xD8\xB4\xDB\x8C\xD8\xAF";
    // A raw string, so the backslashes reach the JSON parser; both ways of writing must come out
    // as the same UTF-8 bytes.
    const std::string escaped =
        R"(\u06a9\u06cc\u062a \u0686\u0648\u0628\u06cc \u062a\u062e\u062a \u062c\u0645\u0634\u06cc\u062f)";
    for (const std::string& written : {persian, escaped}) {
        auto reply = PhotoData::CreateFromJSON(R"({"status":"200","data":[{"name":")" + written +
                                               R"(","img1":[")" + written + R"("],"mortabet1":[{"name":")" +
                                               written + R"("}]}]})");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->data.size(), 1u);
        EXPECT_EQ(reply->data[0].name, persian);
        // Using at() makes an empty list fail the test with an exception instead of reading past
        // its end.
        EXPECT_EQ(reply->data[0].img1.at(0), persian);
        EXPECT_EQ(reply->data[0].mortabet1.at(0).name, persian);
    }
    // Outside the basic plane, and escapes of quotes and controls.
    auto reply = PhotoData3::CreateFromJSON(R"({"status":"200","data":"\ud83d\ude00 \"q\" \\ \n"})");
    ASSERT_TRUE(reply);
    // The two escapes are a surrogate pair for one character, U+1F600, and must join into its four
    // UTF-8 bytes; encoding the halves one by one would give six bytes of invalid UTF-8.
    EXPECT_EQ(reply->data, "\xF0\x9F\x98\x80 \"q\" \\ \n");
}

TEST(Envelopes, RecordsOutliveTheNextParse) {
    // Both replies are parsed before the first is looked at. Records that pointed into a buffer
    // shared between parses would by then show the second reply's text, so they must own their
    // strings.
    auto first = PhotoData::CreateFromJSON(R"({"status":"200","data":[{"name":"first","img1":["a"]}]})");
    auto second = PhotoData::CreateFromJSON(R"({"status":"404","data":[{"name":"second-and-longer"}]})");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, "200");
    EXPECT_EQ(first->data.at(0).name, "first");
    EXPECT_EQ(first->data.at(0).img1.at(0), "a");
    EXPECT_EQ(second->data.at(0).name, "second-and-longer");
}

TEST(Envelopes, HugeFieldsParse) {
    // The text is 3 * 2^20 = 3145728 bytes long. The small reply after it shows that parsing still
    // works, and gives just its own text, once a reply of that size has gone through.
    const std::string big(3 << 20, 'x');  // larger than the reused parser keeps
    auto reply = PhotoData1::CreateFromJSON(R"({"status":"200","data":{"text":")" + big + R"("}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data.text.size(), big.size());
    auto small = PhotoData1::CreateFromJSON(R"({"status":"200","data":{"text":"s"}})");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->data.text, "s");
}

}  // namespace
