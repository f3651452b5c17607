// CurlTransport when things go wrong: broken, refused, stalled and oversized replies,
// cancels, refused plain http and bad certificates. Each must end cleanly and quickly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "drive.h"
#include "platform/net/curl_transport.h"
#include "test_server.h"
#include "tls_certificate.h"

namespace {

using platform::CurlTransport;
using platform::CurlTransportOptions;
using platform::HttpRequest;
using platform::HttpResult;
using net_test::RawServer;

// Fills in only the URL and leaves the other fields at their defaults. Tests that need a body, a
// method, a file sink or a cap change the returned copy.
HttpRequest get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

// The process id keeps test processes running at the same time apart, but two calls with the same
// name in one process share a directory. Each test therefore passes its own name and removes the
// directory itself at the end.
std::filesystem::path scratchDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// What a failed transfer must look like: not completed, an error text, and an empty body even when
// part of a reply had arrived. The last check keeps a transfer that merely ran out the test's
// waiting time from passing as a reported failure.
void expectBroken(const HttpResult& result, const char* what) {
    EXPECT_FALSE(result.completed) << what;
    EXPECT_TRUE(result.body.empty()) << what;
    EXPECT_FALSE(result.error.empty()) << what;
    EXPECT_NE(result.error, "test: no result before the deadline") << what;
}

TEST(CurlTransportFailure, BrokenConnectionsEndAsIncomplete) {
    // Promises 1000 bytes and sends 500, so the status and headers look fine and only the count
    // against Content-Length shows the loss.
    RawServer truncated([](int s, const std::atomic<bool>&) {
        RawServer::readRequestHead(s);
        RawServer::sendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
    });
    RawServer chunkedCut([](int s, const std::atomic<bool>&) {
        RawServer::readRequestHead(s);
        RawServer::sendAll(s, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n");
    });
    // The request is read first, so the failure falls in the wait for a reply and not in
    // connecting or sending.
    RawServer resetAfterRequest([](int s, const std::atomic<bool>&) {
        RawServer::readRequestHead(s);
        RawServer::resetOnClose(s);
    });
    RawServer resetMidReply([](int s, const std::atomic<bool>&) {
        RawServer::readRequestHead(s);
        RawServer::sendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        RawServer::resetOnClose(s);
    });
    // The reply has no HTTP status line at its start, so there is no status or length to judge it
    // by.
    RawServer garbage([](int s, const std::atomic<bool>&) {
        RawServer::readRequestHead(s);
        RawServer::sendAll(s, "\x16\x03\x01 this is not HTTP at all\r\n\r\n");
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(net_test::closedLoopbackPort()) + "/";

    const std::pair<const char*, std::string> cases[] = {
        {"body shorter than its length", truncated.url()},
        {"chunked body without its end", chunkedCut.url()},
        {"reset before any reply", resetAfterRequest.url()},
        {"reset in the middle of the reply", resetMidReply.url()},
        {"not HTTP", garbage.url()},
        {"nothing listening", refused},
    };
    const auto dir = scratchDir("net-broken");
    // One transport runs all twelve transfers, two for each case, so a failure that left state
    // behind would show in a later case or in the final in-flight count.
    CurlTransport transport;
    for (const auto& [what, url] : cases) {
        expectBroken(net_test::runOne(transport, get(url)), what);

        // The same failure again with a file as the target. The scratch directory must be empty
        // afterwards, which rules out both the final file and a partial one.
        HttpRequest download = get(url);
        download.sink = HttpRequest::Sink::File;
        download.filePath = (dir / "file.bin").string();
        expectBroken(net_test::runOne(transport, download), what);
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << what << ": a part file was left behind";
    }
    EXPECT_EQ(transport.inFlight(), 0u);
    std::filesystem::remove_all(dir);
}

// A peer that answers "/warm" on a kept-alive connection and, on that same connection,
// reads the next request whole and resets. libcurl would quietly send that request again
// on a fresh connection; the peer counts every copy that arrives.
TEST(CurlTransportFailure, ARequestOnADeadReusedConnectionGoesOutOnce) {
    // Atomic because the peer's handler counts while the test body resets and reads it.
    std::atomic<int> arrived{0};
    RawServer peer([&arrived](int s, const std::atomic<bool>&) {
        std::string pending;
        char buffer[4096];
        while (true) {
            std::size_t end;
            // Bytes stay in pending across reads, since one recv may bring half a head or a head
            // with part of its body. The search restarts after each read until the blank line is
            // there.
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                pending.append(buffer, static_cast<std::size_t>(n));
            }
            std::string head = pending.substr(0, end);
            std::size_t length = 0;
            // The 16 skips the header name, colon and space. A request without the header keeps
            // length 0, so only its head is awaited.
            if (auto at = head.find("Content-Length: "); at != std::string::npos) length = std::stoul(head.substr(at + 16));
            // The body must be read too, so that the reset hits a request that was sent in full.
            // The 4 is the blank line: a head of 120 bytes with the 61-byte form body below needs
            // 120 + 4 + 61 = 185 bytes.
            while (pending.size() < end + 4 + length) {
                const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                pending.append(buffer, static_cast<std::size_t>(n));
            }
            // Drops just the request handled, so that anything already read beyond it begins the
            // next one.
            pending.erase(0, end + 4 + length);
            if (head.find(" /warm ") != std::string::npos) {
                RawServer::sendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                continue;
            }
            // Counted before the socket is reset, so the number is in place by the time the client
            // sees the failure and the test reads it.
            ++arrived;
            RawServer::resetOnClose(s);
            return;
        }
    });

    for (const auto method : {HttpRequest::Method::Post, HttpRequest::Method::Get}) {
        const char* what = method == HttpRequest::Method::Post ? "POST" : "GET";
        arrived = 0;
        // A new transport for each method starts without connections from the round before, so the
        // warm-up opens the one under test.
        CurlTransport transport;
        // This request must succeed and leave its connection open for reuse. On a fresh connection
        // libcurl would not resend, and the count below would prove nothing.
        const HttpResult warm = net_test::runOne(transport, get(peer.url("/warm")));
        ASSERT_TRUE(warm.completed) << what << ": " << warm.error;
        HttpRequest once = get(peer.url("/add_cart"));
        once.method = method;
        once.body = "content_type=application%2Fx-www-form-urlencoded&product_id=7";
        once.contentType = "application/x-www-form-urlencoded";
        expectBroken(net_test::runOne(transport, once), what);
        // Zero would mean the request never reached the peer whole, and two that it was sent
        // again. For a POST such as this one, a second copy could act twice.
        EXPECT_EQ(arrived.load(), 1) << what << ": the peer got the request more than once";
    }
}

TEST(CurlTransportFailure, AStalledReplyEndsAfterTheLowSpeedWindow) {
    // Sends 3 of 100 bytes and then holds the socket open, so the client sees neither an end nor
    // an error. The loop watches the stopping flag to let the handler return when the server shuts
    // down.
    RawServer stalled([](int s, const std::atomic<bool>& stopping) {
        RawServer::readRequestHead(s);
        RawServer::sendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    CurlTransportOptions options;
    // Shortened so that the transport's own stall rule ends the transfer before the test's
    // deadline. expectBroken tells the two apart by the error text.
    options.lowSpeedWindow = std::chrono::seconds(1);
    CurlTransport transport(options);
    const HttpResult result = net_test::runOne(transport, get(stalled.url()));
    expectBroken(result, "stalled");
}

TEST(CurlTransportFailure, RepliesOverTheCapAreAbortedWithOneLogLine) {
    net_test::LoopbackServer server;
    const std::string payload(5000, 'p');
    server.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    server.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // The offset is the number of bytes already sent. Pieces of 700 split the 5000 bytes into
        // seven full ones and a last one of 100, and a cap of 1000 is passed with the second
        // piece, at 1400. No length is announced, so the cap can only act on bytes received.
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= payload.size()) {
                sink.done();
                return true;
            }
            return sink.write(payload.data() + offset, std::min<std::size_t>(700, payload.size() - offset));
        });
    });
    server.start();
    const auto dir = scratchDir("net-cap");

    struct Case {
        const char* path;
        HttpRequest::Sink sink;
        std::size_t cap;
        bool completes;
    };
    const Case cases[] = {
        {"/sized", HttpRequest::Sink::Memory, 1000, false},   // refused on its Content-Length
        {"/chunked", HttpRequest::Sink::Memory, 1000, false}, // cut while streaming
        {"/sized", HttpRequest::Sink::File, 1000, false},
        {"/chunked", HttpRequest::Sink::File, 1000, false},
        {"/sized", HttpRequest::Sink::Memory, 5000, true},    // exactly at the cap is fine
        {"/chunked", HttpRequest::Sink::File, 5000, true},
    };
    for (const auto& c : cases) {
        // A new capture for each case makes the line count belong to that case alone. It is
        // declared before the transport so that it outlives the logger handed over.
        net_test::LogCapture log;
        CurlTransport transport(CurlTransportOptions{.logger = log.logger()});
        HttpRequest request = get(server.url(c.path));
        request.sink = c.sink;
        // Set for memory cases as well, which lets the checks below also show that a memory
        // transfer writes no file.
        request.filePath = (dir / "out.bin").string();
        request.maxBytes = c.cap;
        const HttpResult result = net_test::runOne(transport, request);
        const std::string what = std::string(c.path) + " cap " + std::to_string(c.cap) +
                                 (c.sink == HttpRequest::Sink::File ? " file" : " memory");
        if (c.completes) {
            EXPECT_TRUE(result.completed) << what << ": " << result.error;
            EXPECT_EQ(c.sink == HttpRequest::Sink::File ? std::filesystem::file_size(request.filePath)
                                                        : result.body.size(),
                      payload.size())
                << what;
        } else {
            expectBroken(result, what.c_str());
            EXPECT_EQ(result.error, "reply larger than 1000 bytes") << what;
            EXPECT_FALSE(std::filesystem::exists(request.filePath)) << what;
            EXPECT_EQ(log.lines().size(), 1u) << what << "\n" << log.text();
            EXPECT_EQ(log.count("warning", "larger than 1000 bytes"), 1) << what << "\n" << log.text();
        }
        // Holds for both outcomes: a finished download exists under its final name only, and an
        // aborted one not at all.
        EXPECT_FALSE(std::filesystem::exists(request.filePath + ".part")) << what;
        // Clears the way for the next case, whose check for a missing file would otherwise find
        // this output. Removing a file that does not exist is no error here.
        std::filesystem::remove(request.filePath);
    }
    std::filesystem::remove_all(dir);
}

TEST(CurlTransportFailure, AHundredMegabyteStreamStopsAtTheDefaultCap) {
    // 104857600 bytes, or 1600 blocks of 64 KiB, against a default cap of 16777216. The counters
    // are declared before the server because its handlers write to them.
    constexpr std::uint64_t kOffered = 100ull * 1024 * 1024;
    std::atomic<std::uint64_t> sent{0};
    std::atomic<bool> providerDone{false};
    net_test::LoopbackServer server;
    server.server().Get("/huge", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/octet-stream",
            [&](std::size_t, httplib::DataSink& sink) {
                static const std::string block(64 * 1024, 'z');
                if (sent >= kOffered) {
                    sink.done();
                    return true;
                }
                // A failed write means the client has gone. Returning false ends the stream, and
                // the callback after it then sets providerDone.
                if (!sink.write(block.data(), block.size())) return false;
                sent += block.size();
                return true;
            },
            [&](bool) { providerDone = true; });
    });
    server.start();

    CurlTransport transport;
    // Started by hand and not through runOne, because the id is needed to sample the progress
    // while the transfer runs.
    const auto id = transport.start(get(server.url("/huge")));
    std::uint64_t mostReceived = 0;
    const auto done = net_test::pollUntilFinished(transport, 1, std::chrono::seconds(30), [&] {
        if (auto p = transport.progress(id)) mostReceived = std::max(mostReceived, p->received);
    });
    ASSERT_EQ(done.size(), 1u);
    expectBroken(done[0].second, "huge");
    EXPECT_EQ(done[0].second.error, "reply larger than 16777216 bytes");
    EXPECT_LE(mostReceived, 16u * 1024 * 1024);
    EXPECT_EQ(transport.inFlight(), 0u);

    // The connection is dropped, not drained: the server stops well short of 100 MB.
    for (int i = 0; i < 2000 && !providerDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(providerDone);
    // Read after the provider has ended, so the number is final. The bound is the whole offer and
    // not the cap, since socket buffers can take more than the client ever reads.
    EXPECT_LT(sent.load(), kOffered);
}

TEST(CurlTransportFailure, CancelledTransfersVanishAndFreeEverything) {
    std::atomic<bool> release{false};
    net_test::LoopbackServer server;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
            // Ten bytes every 5 ms would need several minutes to pass 1 MiB, so neither transfer
            // can finish by itself during the test. The release flag ends a stream early.
            if (release || offset > 1024 * 1024) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return sink.write("0123456789", 10);
        });
    });
    server.server().Get("/fast", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    const auto dir = scratchDir("net-cancel");

    CurlTransport transport;
    const auto inMemory = transport.start(get(server.url("/slow")));
    HttpRequest download = get(server.url("/slow"));
    download.sink = HttpRequest::Sink::File;
    download.filePath = (dir / "big.bin").string();
    const auto toFile = transport.start(download);
    EXPECT_EQ(transport.inFlight(), 2u);

    // Wait until bytes flow on both.
    bool flowing = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !flowing && std::chrono::steady_clock::now() < until;) {
        // Transfers advance through poll, so it has to be called on every round. Progress is
        // optional, hence the test of a and b before their counts are read.
        transport.poll();
        const auto a = transport.progress(inMemory);
        const auto b = transport.progress(toFile);
        flowing = a && b && a->received > 0 && b->received > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(flowing) << "transfers never got going";
    ASSERT_TRUE(transport.takeFinished().empty());
    // Without this check, the missing part file after the cancel could simply mean that none was
    // ever made.
    EXPECT_TRUE(std::filesystem::exists(download.filePath + ".part"));

    transport.cancel(inMemory);
    transport.cancel(toFile);
    transport.cancel(inMemory);  // twice: ignored
    transport.cancel(424242);    // unknown: ignored
    // Checked before any further poll: cancel itself must take the transfers out and delete the
    // part file.
    EXPECT_EQ(transport.inFlight(), 0u);
    EXPECT_FALSE(transport.progress(inMemory).has_value());
    EXPECT_FALSE(std::filesystem::exists(download.filePath + ".part"));
    EXPECT_FALSE(std::filesystem::exists(download.filePath));
    // Keeps polling for a while to catch a result that would surface late for a cancelled id.
    for (int i = 0; i < 50; ++i) {
        transport.poll();
        EXPECT_TRUE(transport.takeFinished().empty());
    }

    // A result not yet collected is dropped by cancel too.
    const auto refused = transport.start(get("http://10.1.2.3/"));
    // A refusal is ready as soon as start returns, so cancel meets a waiting result here and not a
    // running transfer.
    transport.cancel(refused);
    EXPECT_TRUE(transport.takeFinished().empty());

    // And the transport goes on working.
    const HttpResult after = net_test::runOne(transport, get(server.url("/fast")));
    EXPECT_TRUE(after.completed) << after.error;
    EXPECT_EQ(after.body, "ok");
    release = true;
    std::filesystem::remove_all(dir);
}

TEST(CurlTransportFailure, PlainHttpOffLoopbackIsRefusedBeforeAnyConnection) {
    net_test::LogCapture log;
    CurlTransport transport(CurlTransportOptions{.logger = log.logger()});
    // A private address, the same with a port and a path, a host name and an IPv6 literal, so that
    // each form of host goes through the loopback check.
    const char* urls[] = {"http://10.1.2.3/", "http://10.1.2.3:80/api//login", "http://shop.example/login",
                          "http://[fd00::1]/"};
    for (const char* url : urls) {
        HttpRequest request = get(url);
        request.method = HttpRequest::Method::Post;
        // A marker to search for: the refusal is logged, but the log must not contain the request
        // body.
        request.body = "password=secret";
        const auto id = transport.start(request);
        EXPECT_EQ(transport.inFlight(), 0u) << url;
        // Available without a single poll(): no transfer was ever handed to libcurl.
        const auto done = transport.takeFinished();
        ASSERT_EQ(done.size(), 1u) << url;
        EXPECT_EQ(done[0].first, id);
        expectBroken(done[0].second, url);
        EXPECT_EQ(done[0].second.error, "plain http refused for non-loopback host") << url;
    }
    // One warning for each of the four URLs, counted before the requests below can add lines of
    // their own.
    EXPECT_EQ(log.count("warning", "plain http refused"), 4) << log.text();
    EXPECT_EQ(log.text().find("secret"), std::string::npos);

    // Other schemes and text that is no URL also have their result ready without a poll. Only the
    // failure is checked, not its wording.
    for (const char* url : {"ftp://127.0.0.1/", "file:///etc/passwd", "not a url"}) {
        transport.start(get(url));
        const auto done = transport.takeFinished();
        ASSERT_EQ(done.size(), 1u) << url;
        EXPECT_FALSE(done[0].second.completed) << url;
    }
    HttpRequest injected = get("http://127.0.0.1:1/");
    injected.method = HttpRequest::Method::Post;
    // The line break would start a header of its own if it were copied into the request. The host
    // is loopback, so the plain http rule does not step in first, and the exact error shows that
    // the content type was the reason.
    injected.contentType = "text/plain\r\nX-Evil: 1";
    transport.start(injected);
    const auto done = transport.takeFinished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second.error, "invalid content type");
}

TEST(CurlTransportFailure, SelfSignedCertificateFailsVerification) {
    const auto dir = scratchDir("net-tls");
    const auto files = net_test::writeSelfSignedCertificate(dir);
    ASSERT_TRUE(files.has_value()) << "could not make a test certificate";
    net_test::BasicLoopbackServer<httplib::SSLServer> server(files->certificate.c_str(), files->key.c_str());
    // Makes sure the server accepted the certificate and key. If it had not, the requests would
    // fail for a reason that has nothing to do with verification.
    ASSERT_TRUE(server.server().is_valid());
    server.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    server.start();

    CurlTransport transport;
    // Tried by address and by name. The error must mention the certificate, so a refused
    // connection does not pass, and the empty body shows that the page was not delivered.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const HttpResult result =
            net_test::runOne(transport, get("https://" + host + ":" + std::to_string(server.port()) + "/"));
        expectBroken(result, host.c_str());
        EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
