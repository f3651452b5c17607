// The scripted transport is what controller tests stand on, so its contract is checked
// here: answers by id and in order, rules, cancels, downloads.
#include "tests/support/scripted_transport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using platform::HttpRequest;
using testing_support::ScriptedTransport;

// Sets no sink, so a reply's body comes back in the result, unlike in the download test below.
HttpRequest post(std::string url, std::string body) {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = std::move(url);
    r.body = std::move(body);
    r.contentType = "application/x-www-form-urlencoded";
    return r;
}

TEST(ScriptedTransport, RecordsRequestsAndAnswersByIdOrOldestFirst) {
    ScriptedTransport t;
    const auto a = t.start(post("http://h/api//login", "phone=0912&password=x"));
    const auto b = t.start(post("http://h/api/get_SlideShow", ""));
    const auto c = t.start(post("http://h/api//popular?x=1", "limit=6"));
    EXPECT_EQ(t.pending(), (std::vector<platform::TransferId>{a, b, c}));
    EXPECT_EQ(t.inFlight(), 3u);
    // path() keeps the double slash that joining a base and a path can produce, and for c it
    // leaves out the query.
    EXPECT_EQ(t.request(a).path(), "/api//login");
    EXPECT_EQ(t.request(c).path(), "/api//popular");
    EXPECT_EQ(t.request(a).field("phone"), "0912");
    EXPECT_TRUE(t.request(a).isPost());
    // The argument need not be the whole path: /login finds the request to /api//login.
    EXPECT_EQ(t.requestsTo("/login").size(), 1u);

    t.reply(b, 200, "{\"status\":\"200\"}");
    // b is already answered, so of a and c, both still waiting, the older one gets this reply and
    // its id is returned.
    EXPECT_EQ(t.replyNext("first"), a);
    t.fail(c);
    EXPECT_FALSE(t.hasPending());

    const auto done = t.takeFinished();
    ASSERT_EQ(done.size(), 3u);
    // Results come in the order they were answered, b, a, c, not in the order the requests were
    // started.
    EXPECT_EQ(done[0].first, b);
    EXPECT_EQ(done[0].second.body, "{\"status\":\"200\"}");
    EXPECT_EQ(done[1].first, a);
    EXPECT_TRUE(done[1].second.completed);
    EXPECT_EQ(done[2].first, c);
    EXPECT_FALSE(done[2].second.completed);
    EXPECT_TRUE(done[2].second.body.empty());
    // Collecting hands each result over once; a second call finds nothing.
    EXPECT_TRUE(t.takeFinished().empty());
    EXPECT_THROW(t.reply(a, 200, ""), std::logic_error);  // answering twice is a test bug
}

TEST(ScriptedTransport, RulesAnswerAtStartFirstMatchWinsOnceRulesAreUsedUp) {
    ScriptedTransport t;
    // The last argument makes this a one-time rule. It is registered first, so it takes the first
    // login and is then spent, and the second login falls through to the lasting rule.
    t.onPath("/login", 200, "once", true);
    t.onPath("/login", 200, "always");
    t.onPathFail("/get_cart");
    const auto first = t.start(post("http://h/api//login", ""));
    const auto second = t.start(post("http://h/api//login", ""));
    const auto cart = t.start(post("http://h/api//get_cart", ""));
    // Contains login but not /login, so no rule fits and the request stays pending.
    const auto other = t.start(post("http://h/api//xlogin_other", ""));
    const auto done = t.takeFinished();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].first, first);
    EXPECT_EQ(done[0].second.body, "once");
    EXPECT_EQ(done[1].first, second);
    EXPECT_EQ(done[1].second.body, "always");
    EXPECT_EQ(done[2].first, cart);
    EXPECT_FALSE(done[2].second.completed);
    EXPECT_EQ(t.pending(), std::vector<platform::TransferId>{other});
}

TEST(ScriptedTransport, CancelDropsPendingAndUncollectedTransfers) {
    ScriptedTransport t;
    const auto a = t.start(post("http://h/a", ""));
    const auto b = t.start(post("http://h/b", ""));
    t.reply(b, 200, "late");
    t.cancel(a);
    t.cancel(b);   // finished but not collected: dropped too
    t.cancel(99);  // unknown: ignored
    // Cancels are recorded in call order, even for a transfer that had already finished, but an
    // unknown id such as 99 leaves no trace.
    EXPECT_EQ(t.cancelled(), (std::vector<platform::TransferId>{a, b}));
    EXPECT_TRUE(t.takeFinished().empty());
    EXPECT_EQ(t.inFlight(), 0u);
    // With nothing pending there is no oldest request, which is treated as a mistake in the test.
    EXPECT_THROW(t.replyNext(""), std::logic_error);
}

TEST(ScriptedTransport, DownloadsWriteTheFileAndReportProgress) {
    const auto dir = std::filesystem::temp_directory_path() / ("scripted-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ScriptedTransport t;
    HttpRequest get;
    get.url = "https://cdn.example/bundle.zip";
    get.sink = HttpRequest::Sink::File;
    get.filePath = (dir / "bundle.zip").string();
    const auto id = t.start(get);
    EXPECT_EQ(t.progress(id)->received, 0u);
    // Progress figures are scripted independently of the body: the total here is 40, though the
    // reply below has 8 bytes.
    t.setProgress(id, 10, 40);
    EXPECT_EQ(t.progress(id)->total, 40u);
    // Answering a file download writes the bytes to filePath and ends the transfer, so progress
    // turns empty and the result's body stays empty.
    t.reply(id, 200, "zipbytes");
    EXPECT_FALSE(t.progress(id).has_value());
    const auto done = t.takeFinished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].second.body.empty());
    std::ifstream in(get.filePath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "zipbytes");
    std::filesystem::remove_all(dir);
}

}  // namespace
