// CurlTransport against a real cpp-httplib server on loopback: what reaches the server,
// what comes back, downloads, redirects, connection reuse and what gets logged.
#include "platform/net/curl_transport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "drive.h"
#include "platform/net/form.h"
#include "test_server.h"

namespace {

using platform::CurlTransport;
using platform::CurlTransportOptions;
using platform::HttpRequest;
using platform::HttpResult;

// Each test starts transfers on one CurlTransport, drives them by polling from the test thread,
// and compares the results with what the server's handler threads saw. The fixture registers its
// routes before the server starts; handlers that call record() append a Seen under mutex_, and
// tests read copies through seen(). The /hold route has its own mutex and condition variable, so a
// test can keep requests open and count them. Single transfers go through net_test::runOne, while
// tests that need progress or several replies call pollUntilFinished themselves.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    // Plain std::string ordering, so names compare with their case: tests must look up
    // "Content-Type" spelled as it was sent. A header sent twice keeps both entries.
    std::multimap<std::string, std::string> headers;  // without the server's own REMOTE_/LOCAL_ entries
    // The client's source port, which stands for the connection: requests that arrive from the
    // same port shared one.
    int remotePort = 0;
};

class CurlTransportTest : public ::testing::Test {
protected:
    // cpp-httplib takes the first registered pattern that matches the path, so the two ".*" routes
    // must stay last or they would swallow the specific ones.
    void SetUp() override {
        auto& s = server_.server();
        // Well above the 2 MiB body one test posts, so the server accepts it whole.
        s.set_payload_max_length(64 * 1024 * 1024);
        // More handler threads than any test holds at once, whatever the machine's cores.
        s.new_task_queue = [] { return new httplib::ThreadPool(48); };
        // Redirect hops first: the catch-all POST below would take them otherwise.
        auto redirect = [](const httplib::Request& req, httplib::Response& res) {
            // The status comes from the path: /r/307 answers 307. One handler serves both methods,
            // so a case is chosen by its address alone.
            res.status = std::stoi(req.matches[1]);
            // A relative address, so the client has to resolve it against the address it asked
            // for. /target has no route of its own and lands in a catch-all, which records how it
            // was reached.
            res.set_header("Location", "/target");
            // A body that no other route sends, so a test can tell if it slipped into the final
            // reply.
            res.set_content("moved", "text/plain");
        };
        s.Get(R"(/r/(\d+))", redirect);
        s.Post(R"(/r/(\d+))", redirect);
        // Builds a handler for a fixed Location. The inner lambda copies the string because the
        // parameter is gone by the time a request arrives.
        auto toward = [](std::string location) {
            return [location](const httplib::Request&, httplib::Response& res) {
                res.status = 302;
                res.set_header("Location", location);
            };
        };
        // Points at itself, so the client's own hop limit is what ends it.
        s.Get("/loop", toward("/loop"));
        s.Get("/away", toward("http://10.1.2.3/stolen"));
        // Still loopback, so a refusal here turns on the scheme and not on the host.
        s.Get("/ftp", toward("ftp://127.0.0.1/file"));
        s.Get("/nowhere", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });

        s.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("hello world", "text/plain");
        });
        // The reply names its request (/echo/7 gives "echo 7"), so mixed-up replies show when many
        // run at once.
        s.Get(R"(/echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("echo " + std::string(req.matches[1]), "text/plain");
        });
        s.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(kErrorPage, "text/html");
        });
        // A 404 that carries a body, which a careless download would save as the file.
        s.Get("/missing.zip", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        s.Get("/big.bin", [](const httplib::Request&, httplib::Response& res) {
            // Slow enough that the client sees it arrive in pieces.
            res.set_content_provider(kBigSize, "application/octet-stream",
                                     [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                         // At most 64 KiB a call: kBigSize is 48 full chunks plus
                                         // 17 bytes, so 49 calls with 2 ms each spread the
                                         // download over at least 98 ms.
                                         const std::size_t n = std::min<std::size_t>(length, 64 * 1024);
                                         std::string chunk(n, '\0');
                                         // Computed from the absolute offset, so the content does
                                         // not depend on where the chunks are cut.
                                         for (std::size_t i = 0; i < n; ++i) chunk[i] = bigByte(offset + i);
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        s.Get("/tagged", [](const httplib::Request& req, httplib::Response& res) {
            // Sends the request's header back inside a reply header, so one exchange checks both
            // directions.
            res.set_header("ETag", "was " + req.get_header_value("If-None-Match"));
            res.set_content("tagged", "text/plain");
        });
        // Holds every request until the test lets them go, counting how many are held at once.
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            // Waiting on the condition gives the mutex up, so further requests can enter and be
            // counted while earlier ones are held.
            std::unique_lock lock(holdMutex_);
            holdPeak_ = std::max(holdPeak_, ++held_);
            holdChanged_.notify_all();
            // The predicate covers spurious wakeups, and lets a request that arrives after
            // release() pass straight through.
            holdChanged_.wait(lock, [this] { return released_; });
            --held_;
            res.set_content("held", "text/plain");
        });
        s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("got " + req.path, "text/plain");
        });
        s.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("{\"status\":\"200\",\"data\":[]}", "application/json");
        });
        // Last, because the port is chosen here and the server begins to serve: url() is of no use
        // before it, and the routes must be in place.
        server_.start();
    }

    // Runs after a failed assertion too. A handler still waiting in /hold would otherwise keep the
    // server's shutdown from joining its threads.
    void TearDown() override { release(); }
    // released_ stays true afterwards, so calling this twice is harmless: once from a test, once
    // from TearDown.
    void release() {
        std::lock_guard lock(holdMutex_);
        released_ = true;
        holdChanged_.notify_all();
    }

    // Runs on the server's handler threads. The entry is built before the lock is taken, so the
    // lock covers no more than the append.
    void record(const httplib::Request& req) {
        Seen seen{req.method, req.path, req.body, {}, req.remote_port};
        for (const auto& [name, value] : req.headers) {
            // rfind with position 0 tests for a prefix: it can match at the start of the name and
            // nowhere else.
            if (name.rfind("REMOTE_", 0) != 0 && name.rfind("LOCAL_", 0) != 0) seen.headers.emplace(name, value);
        }
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(seen));
    }
    // Returns a copy made under the lock, so a test can read it while handlers go on recording.
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // The letters step by 7 modulo 26, and each 4096-byte block shifts them one further, so lost
    // or swapped blocks tend to show. bigByte(0) is 'a', bigByte(1) is 'h'; at 4096 the sum is
    // 28672 + 1 = 28673, remainder 21, which gives 'v'.
    static char bigByte(std::size_t i) { return static_cast<char>('a' + (i * 7 + i / 4096) % 26); }

    // Takes a path on the test server and leaves the other fields at their defaults, which the
    // tests rely on to mean a GET into memory.
    HttpRequest get(std::string path) const {
        HttpRequest r;
        r.url = server_.url(path);
        return r;
    }
    // Takes a whole address, unlike get(), so a test can join or extend it first.
    HttpRequest post(std::string url, std::string body) const {
        HttpRequest r;
        r.method = HttpRequest::Method::Post;
        r.url = std::move(url);
        r.body = std::move(body);
        r.contentType = "application/x-www-form-urlencoded";
        return r;
    }

    static constexpr const char* kErrorPage = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    // 3145745 bytes; the odd 17 leave a short last chunk, so an end that is cut off or rounded
    // shows in the size.
    static constexpr std::size_t kBigSize = 3 * 1024 * 1024 + 17;

    // Declared before server_, so the lock, the condition and the counters are still there while
    // the server's destructor stops its threads.
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool released_ = false;
    int held_ = 0, holdPeak_ = 0;
    net_test::LoopbackServer server_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    net_test::LogCapture log_;
    // Declared after log_, whose logger it takes here. Members are destroyed in reverse order, so
    // the transport goes first, while the log and the server still exist.
    CurlTransport transport_{CurlTransportOptions{.logger = log_.logger()}};
};

TEST_F(CurlTransportTest, PostReachesTheServerExactlyAsEncoded) {
    // Persian text, an ampersand inside a value, a blank at the end of a key and an empty value.
    // The arrived body is compared with this string, so the test shows that the transport leaves
    // it unchanged, not that the encoding is right.
    const std::string small = platform::encodeForm({{"content_type", "application/x-www-form-urlencoded"},
                                                    {"Api", "abcd1234-efgh567-ij89-klmn01-opqrstuvwxyz234"},
                                                    {"txt", "سلام & خداحافظ"},
                                                    {"offset ", ""}});
    // Past 1 MiB libcurl would normally add "Expect: 100-continue". (cpp-httplib turns
    // away url-encoded bodies over 8 KiB, hence another type for the big one.)
    const std::pair<std::string, std::string> cases[] = {
        {small, "application/x-www-form-urlencoded"},
        {std::string(2 * 1024 * 1024, 'x'), "application/octet-stream"},
        {std::string(), "application/x-www-form-urlencoded"},
    };
    for (const auto& [body, type] : cases) {
        // Both sides bring a slash and both are kept, hence the double slash in the expected path
        // "/api//login".
        HttpRequest request = post(platform::joinUrl(server_.url("/api/"), "/login"), body);
        request.contentType = type;
        const HttpResult result = net_test::runOne(transport_, request);
        ASSERT_TRUE(result.completed) << result.error;
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, "{\"status\":\"200\",\"data\":[]}");

        // Copied, since seen() returns a temporary and a reference to its last element would
        // dangle after this line.
        const Seen last = seen().back();
        EXPECT_EQ(last.method, "POST");
        EXPECT_EQ(last.path, "/api//login");
        // Compared inside EXPECT_TRUE so a mismatch prints the two sizes and not 2 MiB of text.
        EXPECT_TRUE(last.body == body) << "body of " << body.size() << " bytes arrived as " << last.body.size();
        std::set<std::string> names;
        for (const auto& h : last.headers) names.insert(h.first);
        // The exact set of names, so anything libcurl adds by itself, such as Accept or Expect,
        // fails the test. It holds for the empty body as well, which must still announce its
        // length.
        EXPECT_EQ(names, (std::set<std::string>{"Host", "Content-Length", "Content-Type"})) << "body " << body.size();
        EXPECT_EQ(last.headers.find("Content-Type")->second, type);
    }
}

TEST_F(CurlTransportTest, GetIntoMemoryAndErrorPagesComplete) {
    HttpResult hello = net_test::runOne(transport_, get("/hello"));
    EXPECT_TRUE(hello.completed);
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(hello.body, "hello world");
    EXPECT_EQ(seen().back().method, "GET");
    EXPECT_EQ(seen().back().headers.count("Content-Type"), 0u);

    // A server error is still a complete exchange; the caller decides what it means.
    HttpResult error = net_test::runOne(transport_, get("/error"));
    EXPECT_TRUE(error.completed);
    EXPECT_EQ(error.status, 500);
    EXPECT_EQ(error.body, kErrorPage);
    // The error text is for exchanges that did not complete; a status of 500 leaves it empty.
    EXPECT_TRUE(error.error.empty());

    // Addresses from server records may carry Persian names and blanks.
    HttpResult picture = net_test::runOne(transport_, get("/تصویرها/کیت 1.jpg"));
    EXPECT_TRUE(picture.completed) << picture.error;
    // cpp-httplib decodes percent escapes before it fills in the path, so getting the same text
    // back shows that the transport escaped the blank and the Persian letters properly.
    EXPECT_EQ(seen().back().path, "/تصویرها/کیت 1.jpg");
}

TEST_F(CurlTransportTest, RequestLinesGoOutAndTheLastHopsReplyLinesComeBack) {
    HttpRequest asked = get("/tagged");
    asked.headers = {{"If-None-Match", "\"v7\""}};
    const HttpResult tagged = net_test::runOne(transport_, asked);
    ASSERT_TRUE(tagged.completed) << tagged.error;
    // The server wrote "ETag"; the lower-case name has to find it.
    EXPECT_EQ(tagged.header("etag"), "was \"v7\"");
    EXPECT_EQ(tagged.header("content-type"), "text/plain");

    // A redirect's own lines (its Location) are not the reply's.
    const HttpResult moved = net_test::runOne(transport_, get("/r/302"));
    ASSERT_TRUE(moved.completed) << moved.error;
    EXPECT_EQ(moved.body, "got /target");
    // The /r/302 hop did send a Location, so an empty answer means its header lines were dropped
    // when the next hop began.
    EXPECT_EQ(moved.header("location"), "");

    // A line break in a request line would start a line of the sender's choosing.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"If-None-Match", "\"a\"\r\nX-Evil: 1"}, {"X-A\nB", "1"}, {"X: A", "1"}}) {
        HttpRequest bad = get("/hello");
        bad.headers = {{name, value}};
        // The third name has no line break but holds a colon, which would end the name early on
        // the wire; it must be refused just the same.
        const HttpResult refused = net_test::runOne(transport_, bad);
        EXPECT_FALSE(refused.completed) << name;
        EXPECT_EQ(refused.error, "invalid request header");
    }
}

TEST_F(CurlTransportTest, DownloadsIntoAFileWithProgress) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("net-dl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    HttpRequest request = get("/big.bin");
    request.sink = HttpRequest::Sink::File;
    request.filePath = (dir / "bundle.bin").string();
    const auto id = transport_.start(request);

    std::vector<platform::TransferProgress> seenProgress;
    bool partFileWhileRunning = false;
    // The callback runs after each poll, so progress is sampled between polls while the transfer
    // is under way.
    const auto done = net_test::pollUntilFinished(transport_, 1, std::chrono::seconds(20), [&] {
        if (auto p = transport_.progress(id); p && p->received > 0) {
            seenProgress.push_back(*p);
            // Remembers whether the ".part" file was there in at least one sample; it is gone
            // again by the time the loop ends.
            partFileWhileRunning = partFileWhileRunning || std::filesystem::exists(request.filePath + ".part");
        }
    });
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].second.completed) << done[0].second.error;
    EXPECT_EQ(done[0].second.status, 200);
    // The content went to the file, so none of it is kept in memory.
    EXPECT_TRUE(done[0].second.body.empty());

    // Two samples, the first below the full size, show that progress was reported midway and not
    // just at the end.
    ASSERT_GE(seenProgress.size(), 2u);
    EXPECT_LT(seenProgress.front().received, kBigSize);
    // Equal neighbours pass, since a poll may bring no new bytes; a count that falls does not.
    EXPECT_TRUE(std::is_sorted(seenProgress.begin(), seenProgress.end(),
                               [](auto& a, auto& b) { return a.received < b.received; }));
    for (const auto& p : seenProgress) EXPECT_EQ(p.total, kBigSize);
    EXPECT_TRUE(partFileWhileRunning);
    // Once its result has been taken, a transfer's id has no progress to report.
    EXPECT_FALSE(transport_.progress(id).has_value());

    EXPECT_FALSE(std::filesystem::exists(request.filePath + ".part"));
    std::ifstream in(request.filePath, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(content.size(), kBigSize);
    bool same = true;
    // Stops at the first wrong byte and reports once, instead of an expectation for each of three
    // million bytes.
    for (std::size_t i = 0; i < content.size() && same; ++i) same = content[i] == bigByte(i);
    EXPECT_TRUE(same);

    // An error page is not the file that was asked for: nothing is left behind.
    request.url = server_.url("/missing.zip");
    request.filePath = (dir / "missing.zip").string();
    const HttpResult missing = net_test::runOne(transport_, request);
    // Complete as an exchange, as with a 500 into memory, although no file comes of it.
    EXPECT_TRUE(missing.completed);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(std::filesystem::exists(request.filePath));
    EXPECT_FALSE(std::filesystem::exists(request.filePath + ".part"));

    // A folder that does not exist fails at once and cleanly.
    request.filePath = (dir / "no" / "such" / "dir.zip").string();
    const HttpResult unwritable = net_test::runOne(transport_, request);
    EXPECT_FALSE(unwritable.completed);
    EXPECT_EQ(unwritable.error, "cannot open download file");
    std::filesystem::remove_all(dir);
}

TEST_F(CurlTransportTest, FollowsLoopbackRedirectsLikeABrowser) {
    struct Case {
        const char* path;
        HttpRequest::Method method;
        const char* targetMethod;  // how the final hop reached /target
    };
    const Case cases[] = {
        {"/r/301", HttpRequest::Method::Get, "GET"},   {"/r/302", HttpRequest::Method::Post, "GET"},
        {"/r/303", HttpRequest::Method::Post, "GET"},  {"/r/307", HttpRequest::Method::Post, "POST"},
        {"/r/308", HttpRequest::Method::Post, "POST"},
    };
    for (const auto& c : cases) {
        HttpRequest request = post(server_.url(c.path), "a=1");
        // Built by post() and then switched, so the GET case also carries the body "a=1" in its
        // request; the expectation below is that it does not reach /target.
        request.method = c.method;
        const HttpResult result = net_test::runOne(transport_, request);
        ASSERT_TRUE(result.completed) << c.path << ": " << result.error;
        EXPECT_EQ(result.status, 200) << c.path;
        // The redirect handlers do not record, so the last entry is the final hop.
        const Seen last = seen().back();
        EXPECT_EQ(last.path, "/target") << c.path;
        EXPECT_EQ(last.method, c.targetMethod) << c.path;
        // The method seen at /target decides the body: 302 turns the POST into a GET with no body,
        // while 307 repeats the POST with "a=1".
        EXPECT_EQ(last.body, std::string(c.targetMethod) == "POST" ? "a=1" : "") << c.path;
        EXPECT_EQ(result.body.find("moved"), std::string::npos) << "the redirect's own body leaked into the reply";
    }
}

TEST_F(CurlTransportTest, RedirectsAreCheckedHopByHop) {
    const std::pair<const char*, const char*> cases[] = {
        {"/loop", "too many redirects"},
        {"/away", "plain http refused for non-loopback host"},
        {"/ftp", "unsupported protocol"},
    };
    for (const auto& [path, error] : cases) {
        const HttpResult result = net_test::runOne(transport_, get(path));
        EXPECT_FALSE(result.completed) << path;
        // The exact text tells the three refusals apart, so a case cannot pass for another's
        // reason.
        EXPECT_EQ(result.error, error) << path;
        EXPECT_TRUE(result.body.empty());
    }
    // A redirect status without a Location is just a reply.
    const HttpResult nowhere = net_test::runOne(transport_, get("/nowhere"));
    EXPECT_TRUE(nowhere.completed);
    EXPECT_EQ(nowhere.status, 302);
}

TEST_F(CurlTransportTest, ManyTransfersAtOnceEachGetTheirOwnReply) {
    std::map<platform::TransferId, std::string> expected;
    // Keyed by the id that start() returned. A repeated id would overwrite an entry and leave
    // fewer than 24.
    for (int i = 0; i < 24; ++i) expected[transport_.start(get("/echo/" + std::to_string(i)))] = "echo " + std::to_string(i);
    // Every start has its own id; on loopback some may be done before the last one starts.
    EXPECT_EQ(expected.size(), 24u);
    const auto done = net_test::pollUntilFinished(transport_, expected.size());
    ASSERT_EQ(done.size(), expected.size());
    for (const auto& [id, result] : done) {
        EXPECT_TRUE(result.completed) << result.error;
        // Replies may finish in any order, so each is matched by id and not by position.
        EXPECT_EQ(result.body, expected.at(id));
    }
    EXPECT_EQ(transport_.inFlight(), 0u);
}

// Forty transfers to one host: thirty-two run at once on their own connections (a
// screen's worth of pictures is not queued behind a few), the rest wait inside the
// transport until one is free, so one screen cannot flood the shop.
TEST_F(CurlTransportTest, AScreenfulOfTransfersToOneHostRunTogetherTheRestQueue) {
    for (int i = 0; i < 40; ++i) transport_.start(get("/hold"));
    auto heldNow = [this] {
        std::lock_guard lock(holdMutex_);
        return held_;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Transfers move on when the transport is polled, so this loop has to poll while it waits. The
    // deadline merely ends the wait; the counts below decide.
    while (heldNow() < 32 && std::chrono::steady_clock::now() < end) {
        transport_.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Give further connections every chance to open before looking.
    for (int i = 0; i < 100; ++i) {
        transport_.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard lock(holdMutex_);
        // The server has 48 handler threads, enough to hold all 40, so a stop at 32 is the
        // transport's limit and not the server's.
        EXPECT_EQ(held_, 32);
        // The peak catches a moment above 32 that had passed before this look.
        EXPECT_EQ(holdPeak_, 32);
    }
    EXPECT_EQ(transport_.inFlight(), 40u) << "the other eight wait, they are not refused";
    // Must come before waiting for results, as the held handlers answer after it. The eight queued
    // requests then find released_ set and are answered at once.
    release();
    const auto done = net_test::pollUntilFinished(transport_, 40);
    ASSERT_EQ(done.size(), 40u);
    for (const auto& [id, result] : done) EXPECT_EQ(result.body, "held");
}

TEST_F(CurlTransportTest, SequentialRequestsReuseOneConnection) {
    for (int i = 0; i < 20; ++i) {
        // Each request finishes before the next starts, so the connection is idle and free to be
        // used again.
        ASSERT_TRUE(net_test::runOne(transport_, post(server_.url("/api//x"), "i=" + std::to_string(i))).completed);
    }
    std::set<int> ports;
    for (const auto& s : seen()) ports.insert(s.remotePort);
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(CurlTransportTest, LogsOneLinePerTransferWithoutBodiesOrQueries) {
    const HttpResult result =
        net_test::runOne(transport_, post(server_.url("/api//login?key=querysecret"), "phone=0912&password=hunter2secret"));
    ASSERT_TRUE(result.completed);
    EXPECT_EQ(log_.lines().size(), 1u) << log_.text();
    // The logged address has neither the port nor the query, though the request had both.
    EXPECT_EQ(log_.count("debug", "POST 127.0.0.1/api//login -> 200"), 1) << log_.text();
    EXPECT_EQ(log_.text().find("hunter2secret"), std::string::npos);
    EXPECT_EQ(log_.text().find("querysecret"), std::string::npos);
}

}  // namespace
