// Which redirects the transport follows: never from https down to plain http, never a
// form to another host, and plain http only from a configured loopback http address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "drive.h"
#include "platform/net/curl_transport.h"
#include "test_server.h"
#include "tls_certificate.h"

namespace {

using platform::CurlTransport;
using platform::CurlTransportOptions;
using platform::HttpRequest;
using platform::HttpResult;

// A peer that redirects "/r/CODE?to=URL" and records what reaches "/target".
template <typename ServerType>
struct Peer {
    net_test::BasicLoopbackServer<ServerType> loopback;
    std::string scheme;
    std::string host;
    std::mutex mutex;
    std::vector<std::string> arrivals;  // "METHOD body"

    // The extra arguments go to the httplib server: none for plain http, certificate and key paths
    // for TLS. Routes are registered before start(), so the first connection already finds them.
    template <typename... Args>
    Peer(std::string s, std::string h, Args&&... args)
        : loopback(std::forward<Args>(args)...), scheme(std::move(s)), host(std::move(h)) {
        auto& server = loopback.server();
        auto redirect = [](const httplib::Request& req, httplib::Response& res) {
            // The route pattern admits digits only, so stoi gets a number. httplib has already
            // percent-decoded the query value, so Location carries the original URL.
            res.status = std::stoi(req.matches[1]);
            res.set_header("Location", req.get_param_value("to"));
        };
        server.Get(R"(/r/(\d+))", redirect);
        server.Post(R"(/r/(\d+))", redirect);
        // Captures this, so a Peer must stay where it was built while its server runs.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test thread empties the same vector
            // in taken().
            std::lock_guard lock(mutex);
            // The blank is written even when the body is empty, so a bodiless GET is recorded as
            // "GET " with a trailing blank.
            arrivals.push_back(req.method + " " + req.body);
            res.set_content("arrived", "text/plain");
        };
        server.Get("/target", record);
        server.Post("/target", record);
        loopback.start();
    }
    // Usable as soon as the Peer exists, since the constructor has already bound the port.
    std::string url(const std::string& path) const {
        return scheme + "://" + host + ":" + std::to_string(loopback.port()) + path;
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        // Leaves the vector empty, so each case sees only its own arrivals.
        return std::exchange(arrivals, {});
    }
};

std::string escaped(const std::string& url) {
    std::string out;
    for (char c : url) out += (c == ':' || c == '/' || c == '?' || c == '=') ? "%" + fmt::format("{:02X}", c) : std::string(1, c);
    return out;
}

TEST(RedirectPolicy, TheTableOfHops) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("net-redirects-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto files = net_test::writeSelfSignedCertificate(dir);
    ASSERT_TRUE(files.has_value());
    // The host must be localhost, the name in the certificate. Both TLS peers share that
    // certificate, so the transport's one CA file covers both, and a refused hop between them
    // cannot be blamed on an unknown issuer.
    Peer<httplib::SSLServer> secure("https", "localhost", files->certificate.c_str(), files->key.c_str());
    Peer<httplib::SSLServer> otherSecure("https", "localhost", files->certificate.c_str(), files->key.c_str());
    Peer<httplib::Server> plain("http", "127.0.0.1");
    Peer<httplib::Server> otherPlain("http", "127.0.0.1");
    CurlTransport transport(CurlTransportOptions{.caFile = files->certificate});

    // Refused means an error and no arrival at a target, Post that the form was sent again in
    // full, Get that the hop was followed without the body.
    enum class Ends { Refused, Post, Get };
    struct Case {
        const char* what;
        std::string from;
        int code;
        std::string to;
        Ends ends;
    };
    std::vector<Case> cases;
    for (int code : {301, 302, 303, 307, 308}) {
        // Refused for each code, even those that would drop the body: going from https down to
        // http is enough, loopback or not.
        cases.push_back({"https to loopback http", secure.url("/r/"), code, plain.url("/target"), Ends::Refused});
        cases.push_back({"https to http elsewhere", secure.url("/r/"), code, "http://10.1.2.3/target", Ends::Refused});
        // 307 and 308 repeat the method and body, while 301, 302 and 303 turn the POST into a GET.
        // So from secure to otherSecure a 307 would hand the form over and is refused, but a 302
        // arrives as "GET ".
        const bool keepsBody = code == 307 || code == 308;
        // Both peers are called localhost and differ only in port, so a different port already
        // counts as another host. The same holds for the two plain peers.
        cases.push_back({"https to https on another host", secure.url("/r/"), code, otherSecure.url("/target"),
                         keepsBody ? Ends::Refused : Ends::Get});
        cases.push_back({"https to the same host", secure.url("/r/"), code, secure.url("/target"),
                         keepsBody ? Ends::Post : Ends::Get});
        cases.push_back({"loopback http to another loopback host", plain.url("/r/"), code, otherPlain.url("/target"),
                         keepsBody ? Ends::Refused : Ends::Get});
        cases.push_back({"loopback http to the same host", plain.url("/r/"), code, plain.url("/target"),
                         keepsBody ? Ends::Post : Ends::Get});
        // Going up to https is allowed, but host and port change as well, so the form is still not
        // sent along.
        cases.push_back({"loopback http up to https", plain.url("/r/"), code, secure.url("/target"),
                         keepsBody ? Ends::Refused : Ends::Get});
    }

    for (const Case& c : cases) {
        const std::string label = std::string(c.what) + " by " + std::to_string(c.code);
        HttpRequest request;
        request.method = HttpRequest::Method::Post;
        request.url = c.from + std::to_string(c.code) + "?to=" + escaped(c.to);
        request.body = "phone=09120000000&password=secret";
        request.contentType = "application/x-www-form-urlencoded";
        const HttpResult result = net_test::runOne(transport, request);
        // Arrivals from all four peers are pooled, so a hop to an unexpected peer shows up too,
        // and draining each one lets the next case start empty.
        std::vector<std::string> arrived;
        for (auto& a : secure.taken()) arrived.push_back(a);
        for (auto& a : otherSecure.taken()) arrived.push_back(a);
        for (auto& a : plain.taken()) arrived.push_back(a);
        for (auto& a : otherPlain.taken()) arrived.push_back(a);
        switch (c.ends) {
            case Ends::Refused:
                // A refused hop must surface as a failed transfer with a reason, not as a
                // completed 3xx reply.
                EXPECT_FALSE(result.completed) << label;
                EXPECT_FALSE(result.error.empty()) << label;
                EXPECT_TRUE(arrived.empty()) << label << ": the hop was made";
                break;
            case Ends::Post:
                EXPECT_TRUE(result.completed) << label << ": " << result.error;
                EXPECT_EQ(arrived, std::vector<std::string>{"POST phone=09120000000&password=secret"}) << label;
                break;
            case Ends::Get:
                EXPECT_TRUE(result.completed) << label << ": " << result.error;
                EXPECT_EQ(arrived, std::vector<std::string>{"GET "}) << label;
                break;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
