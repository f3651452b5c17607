// A list reply far longer than its caller can use: the reader keeps the records the
// caller asked for, says once that it cut the list, and still checks the whole text.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "platform/net/records/envelopes.h"

namespace {

using platform::PhotoData;

std::string tinyRecords(std::size_t count) {
    std::string body = R"({"status":"200","data":[)";
    body.reserve(body.size() + count * 11);
    for (std::size_t i = 0; i < count; ++i) {
        if (i) body += ',';
        body += "{\"id\":\"" + std::to_string(i % 10) + "\"}";
    }
    return body + "]}";
}

struct CapturedLog {
    std::ostringstream text;
    std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
    CapturedLog() {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(text);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("records-test", sink));
    }
    ~CapturedLog() { spdlog::set_default_logger(previous); }
    int lines(std::string_view part) const {
        int n = 0;
        std::istringstream in(text.str());
        for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
        return n;
    }
};

TEST(HugeList, OnlyTheRecordsTheCallerCanUseAreKept) {
    // About 13 MB: 1.2 million tiny records.
    const std::string body = tinyRecords(1'200'000);
    ASSERT_GT(body.size(), 13'000'000u);
    CapturedLog log;
    const auto six = PhotoData::CreateFromJSON(body, 6);
    ASSERT_TRUE(six.has_value());
    EXPECT_EQ(six->status, "200");
    ASSERT_EQ(six->data.size(), 6u);
    EXPECT_EQ(six->data[5].id, "5");
    EXPECT_EQ(log.lines("only the first 6 records"), 1) << log.text.str();

    const auto unlimited = PhotoData::CreateFromJSON(body);
    ASSERT_TRUE(unlimited.has_value());
    EXPECT_EQ(unlimited->data.size(), PhotoData::kMaxRecords);

    // The part left unread is still checked: a fault at the very end fails the reply.
    std::string broken = body;
    broken.insert(broken.size() - 3, ",");
    EXPECT_FALSE(PhotoData::CreateFromJSON(broken, 6).has_value());
}

TEST(HugeList, ListsWithinAListAreCutToo) {
    std::string body = R"({"status":"200","data":[{"img1":[)";
    for (int i = 0; i < 100000; ++i) body += i ? ",\"\"" : "\"\"";
    body += "]}]}";
    const auto reply = PhotoData::CreateFromJSON(body);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->data.size(), 1u);
    EXPECT_EQ(reply->data[0].img1.size(), platform::Data01Lists::kMaxEntries);
}

TEST(HugeList, AListWithinItsLimitIsReadWhole) {
    const auto reply = PhotoData::CreateFromJSON(tinyRecords(50), 50);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->data.size(), 50u);
    EXPECT_EQ(reply->data[49].id, "9");
}

}  // namespace
