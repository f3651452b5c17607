// How a request body is framed: by Content-Length, or by chunks when "chunked" is the
// only transfer coding. Anything else is refused before the body is read, since a proxy
// in front of the shop may have framed the same bytes otherwise. And the shop's SQLite
// file is its user's alone.
#include "server_fixture.h"
#include "tests/support/raw_client.h"

#include <sys/stat.h>

namespace shop::test {
namespace {

using namespace std::chrono_literals;

class Framing : public ServerFixture {};

TEST_F(Framing, OnlyContentLengthOrChunkedAloneFramesABody) {
    const std::string form = clientForm({});
    const std::string length = "Content-Length: " + std::to_string(form.size()) + "\r\n";
    const std::string chunks = [&] {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", form.size());
        return std::string(size) + "\r\n" + form + "\r\n0\r\n\r\n";
    }();
    struct Case {
        const char* name;
        std::string fields, body;
        const char* status;
    };
    const Case cases[] = {
        {"length", length, form, "200"},
        {"chunked", "Transfer-Encoding: chunked\r\n", chunks, "200"},
        {"Chunked in capitals", "Transfer-Encoding: Chunked\r\n", chunks, "200"},
        {"xchunked beside a length", "Transfer-Encoding: xchunked\r\n" + length, form, "400"},
        {"chunked, identity beside a length", "Transfer-Encoding: chunked, identity\r\n" + length, form, "400"},
        {"a length, then xchunked", length + "Transfer-Encoding: xchunked\r\n", form, "400"},
        {"chunked beside a length", "Transfer-Encoding: chunked\r\n" + length, chunks, "400"},
        {"a length, then chunked", length + "Transfer-Encoding: chunked\r\n", chunks, "400"},
        {"xchunked alone", "Transfer-Encoding: xchunked\r\n", chunks, "400"},
        {"identity alone", "Transfer-Encoding: identity\r\n", form, "400"},
        {"chunked twice", "Transfer-Encoding: chunked, chunked\r\n", chunks, "400"},
        {"an empty coding", "Transfer-Encoding: \r\n" + length, form, "400"},
        {"gzip, then chunked", "Transfer-Encoding: gzip, chunked\r\n", chunks, "501"},
        {"gzip and chunked in two fields", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", chunks, "501"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::RawClient client("127.0.0.1", server_->port());
        ASSERT_TRUE(client.send("POST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + c.fields +
                                "\r\n" + c.body));
        const std::string reply = client.readSome(10s);
        EXPECT_EQ(reply.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << reply;
        if (std::string(c.status) == "200") {
            EXPECT_NE(reply.find("\"status\":\"200\""), std::string::npos) << reply;
        }
    }
}

TEST_F(Framing, TheSqliteFileIsTheShopUsersAlone) {
    if (!postgresServer().empty()) GTEST_SKIP() << "the store is a PostgreSQL database";
    // A new file, made under the usual umask, which would leave it readable by all.
    options_.db_path = (dir_ / "fresh.db").string();
    const mode_t before = ::umask(022);
    restart();
    ::umask(before);
    ASSERT_EQ(call("/get_state", {})["status"], "200");
    struct stat st{};
    ASSERT_EQ(::stat(options_.db_path.c_str(), &st), 0) << options_.db_path;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string wal = options_.db_path + "-wal";
    if (::stat(wal.c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

}  // namespace
}  // namespace shop::test
