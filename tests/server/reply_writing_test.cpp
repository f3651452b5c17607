// Replies larger than the socket takes at once arrive whole and in order, and the
// connection goes on with the next request, however the reader paces itself.
#include "server_fixture.h"
#include "tests/support/raw_client.h"

#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace shop::test {
namespace {

using namespace std::chrono_literals;

class ReplyWriting : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        server_->stop();
        auto media = dir_ / "media";
        std::filesystem::create_directories(media);
        big_.resize(kBigSize);
        for (std::size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>((i * 7 + i / 4096) % 251);
        std::ofstream(media / "big.bin", std::ios::binary) << big_;
        options_.static_dir = media.string();
        server_ = std::make_unique<ShopServer>(options_);
        ASSERT_TRUE(server_->start());
    }

    // More than loopback's socket buffers hold on both ends together.
    static constexpr std::size_t kBigSize = 24u << 20;
    std::string big_;
};

struct Response {
    std::string head;  // status line and fields
    std::string body;
};

// Takes one response off the front of `in` once it is there whole; `bodyless` for a HEAD's.
std::optional<Response> takeResponse(std::string& in, bool bodyless) {
    auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    Response r{in.substr(0, end + 2), {}};
    std::size_t length = 0;
    if (auto at = r.head.find("Content-Length: "); at != std::string::npos) length = std::stoull(r.head.substr(at + 16));
    if (bodyless) length = 0;
    if (in.size() < end + 4 + length) return std::nullopt;
    r.body = in.substr(end + 4, length);
    in.erase(0, end + 4 + length);
    return r;
}

TEST_F(ReplyWriting, AReaderThatWaitsGetsTheWholeReplyAndTheNextOnes) {
    testing_support::RawClient client("127.0.0.1", server_->port());
    ASSERT_TRUE(client.connected());
    // Three requests at once; nothing is read until well after the first reply filled the socket.
    ASSERT_TRUE(client.send("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                            "HEAD /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                            "GET /AR/poster/1.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::this_thread::sleep_for(300ms);
    std::string in;
    std::vector<Response> replies;
    const bool bodyless[] = {false, true, false};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (replies.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::string piece = client.readSome(2000ms);
        if (piece.empty()) break;
        in += piece;
        while (replies.size() < 3)
            if (auto r = takeResponse(in, bodyless[replies.size()])) replies.push_back(std::move(*r));
            else break;
    }
    ASSERT_EQ(replies.size(), 3u) << in.size() << " bytes of an unfinished reply";
    EXPECT_EQ(replies[0].head.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(replies[0].head.find("Content-Length: " + std::to_string(kBigSize) + "\r\n"), std::string::npos);
    EXPECT_TRUE(replies[0].body == big_) << "the file arrives byte for byte, in order";
    EXPECT_NE(replies[1].head.find("Content-Length: " + std::to_string(kBigSize) + "\r\n"), std::string::npos);
    EXPECT_EQ(replies[2].head.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(replies[2].head.find("Content-Type: image/jpeg\r\n"), std::string::npos);
    EXPECT_EQ(replies[2].body.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_TRUE(in.empty()) << "nothing after the replies asked for";
}

}  // namespace
}  // namespace shop::test
