// Conditional and partial GETs: the rules on their own, then pictures from the store
// and files from the --static folder through the running shop.
#include "server_fixture.h"

#include "web/http_cache.h"

#include <fstream>
#include <thread>

namespace shop::test {
namespace {

using web::answer;

// Checks conditional and partial GETs, first by calling the web functions directly, then over
// HTTP. get builds a request in which empty text means the header was not sent; answer sets status
// and headers on the response and returns the slice of content to send, or nothing for 304 and
// 416. The direct tests share kVersion as the current version of 100 bytes of content. The
// CachedContent tests take the tag from a first full reply and send it back.
http::HttpRequest get(std::string range = "", std::string ifNoneMatch = "", std::string ifModifiedSince = "",
                      std::string ifRange = "") {
    http::HttpRequest r;
    r.method = "GET";
    r.path = "/x";
    r.range = std::move(range);
    r.ifNoneMatch = std::move(ifNoneMatch);
    r.ifModifiedSince = std::move(ifModifiedSince);
    r.ifRange = std::move(ifRange);
    return r;
}

// Names are compared with case, and an absent header gives empty text, which is how the tables
// below expect no Content-Range on a 200.
std::string field(const http::HttpResponse& res, const std::string& name) {
    for (const auto& [n, v] : res.headers)
        if (n == name) return v;
    return "";
}

// The quotes are part of the tag, as in the ETag header.
const web::Validators kVersion{"\"abc\"", 784111777};  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(HttpCache, RangesOfOneHundredBytes) {
    // Positions count from 0 and both ends are included. "bytes=-5" means the last five, so it
    // starts at 95; "bytes=50-999" is cut at byte 99 and leaves 50 bytes; "bytes=100-" starts past
    // the last byte and gets 416. For 416 first and length are not compared.
    struct Case {
        const char* range;
        int status;
        std::uint64_t first, length;
        const char* contentRange;
    } cases[] = {
        {"bytes=0-9", 206, 0, 10, "bytes 0-9/100"},
        {"bytes=90-", 206, 90, 10, "bytes 90-99/100"},
        {"bytes=-5", 206, 95, 5, "bytes 95-99/100"},
        {"bytes=-500", 206, 0, 100, "bytes 0-99/100"},
        {"bytes=50-999", 206, 50, 50, "bytes 50-99/100"},
        {"bytes=7-7", 206, 7, 1, "bytes 7-7/100"},
        {"bytes = 7-7", 200, 0, 100, ""},
        {"bytes=100-", 416, 0, 0, "bytes */100"},
        {"bytes=-0", 416, 0, 0, "bytes */100"},
        // Not served as ranges: the whole answers.
        {"bytes=5-2", 200, 0, 100, ""},
        {"bytes=0-1,5-6", 200, 0, 100, ""},
        {"items=0-9", 200, 0, 100, ""},
        {"bytes=x-9", 200, 0, 100, ""},
        {"", 200, 0, 100, ""},
    };
    for (const auto& c : cases) {
        http::HttpResponse res;
        auto slice = answer(get(c.range), kVersion, 100, res);
        EXPECT_EQ(res.status, c.status) << c.range;
        EXPECT_EQ(field(res, "Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(field(res, "Accept-Ranges"), "bytes") << c.range;
        if (c.status == 416) {
            EXPECT_FALSE(slice) << c.range;
            continue;
        }
        // Stops here when there is no slice, because the next lines dereference it.
        ASSERT_TRUE(slice) << c.range;
        EXPECT_EQ(slice->first, c.first) << c.range;
        EXPECT_EQ(slice->length, c.length) << c.range;
    }
}

TEST(HttpCache, ValidatorsDecideBetween304AndTheContent) {
    // A weak tag matches here as well as a strong one, and so does any tag in a list. A date equal
    // to or later than the modification time gives 304; an unreadable one is ignored and the
    // content is sent.
    struct Case {
        const char* ifNoneMatch;
        const char* ifModifiedSince;
        int status;
    } cases[] = {
        {"\"abc\"", "", 304},
        {"W/\"abc\"", "", 304},
        {"\"old\", \"abc\"", "", 304},
        {"*", "", 304},
        {"\"old\"", "", 200},
        {"", "Sun, 06 Nov 1994 08:49:37 GMT", 304},
        {"", "Mon, 07 Nov 1994 08:49:37 GMT", 304},
        {"", "Sat, 05 Nov 1994 08:49:37 GMT", 200},
        {"", "yesterday", 200},
        // If-None-Match decides when both come.
        {"\"old\"", "Sun, 06 Nov 1994 08:49:37 GMT", 200},
    };
    for (const auto& c : cases) {
        http::HttpResponse res;
        auto slice = answer(get("", c.ifNoneMatch, c.ifModifiedSince), kVersion, 100, res);
        EXPECT_EQ(res.status, c.status) << c.ifNoneMatch << " / " << c.ifModifiedSince;
        EXPECT_EQ(slice.has_value(), c.status == 200);
        // These headers are expected on the 304 replies too, not only with content.
        EXPECT_EQ(field(res, "ETag"), "\"abc\"");
        EXPECT_EQ(field(res, "Last-Modified"), "Sun, 06 Nov 1994 08:49:37 GMT");
        EXPECT_EQ(field(res, "Cache-Control"), "public, max-age=3600");
    }
}

// Stricter than If-None-Match: the weak form of the same tag, which gives 304 above, does not keep
// the range here, and neither does an earlier date. The whole content is then sent, so a client
// cannot join pieces of two versions.
TEST(HttpCache, IfRangeKeepsTheRangeOnlyForTheSameVersion) {
    struct Case {
        const char* ifRange;
        int status;
    } cases[] = {{"\"abc\"", 206}, {"Sun, 06 Nov 1994 08:49:37 GMT", 206}, {"\"old\"", 200},
                 {"W/\"abc\"", 200}, {"Sat, 05 Nov 1994 08:49:37 GMT", 200}};
    for (const auto& c : cases) {
        http::HttpResponse res;
        answer(get("bytes=0-9", "", "", c.ifRange), kVersion, 100, res);
        EXPECT_EQ(res.status, c.status) << c.ifRange;
    }
}

TEST(HttpCache, HttpDates) {
    EXPECT_EQ(web::httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(web::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // Only the form ending in GMT with a known month is read; the older long form with a two-digit
    // year is turned down as well.
    EXPECT_EQ(web::parseHttpDate("Sun, 06 Nov 1994 08:49:37 UTC"), std::nullopt);
    EXPECT_EQ(web::parseHttpDate("Sun, 06 Xyz 1994 08:49:37 GMT"), std::nullopt);
    EXPECT_EQ(web::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), std::nullopt);
}

class CachedContent : public ServerFixture {
protected:
    // Opens a new client for each request; head asks for the headers alone. The result is empty
    // when no answer came, so it must be tested before use.
    httplib::Result fetch(const std::string& path, const httplib::Headers& headers = {}, bool head = false) {
        httplib::Client cli("127.0.0.1", server_->port());
        cli.set_read_timeout(20, 0);
        return head ? cli.Head(path, headers) : cli.Get(path, headers);
    }
};

TEST_F(CachedContent, PicturesFromTheStoreAnswer304AndRanges) {
    const std::string path = "/pictures/products/121/1.jpg";
    auto whole = fetch(path);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    const std::string etag = whole->get_header_value("ETag");
    EXPECT_EQ(etag.size(), 34u) << etag;  // 32 hex digits in quotes
    EXPECT_EQ(whole->get_header_value("Cache-Control"), "public, max-age=3600");
    auto modified = web::parseHttpDate(whole->get_header_value("Last-Modified"));
    ASSERT_TRUE(modified);
    // A modification time in the future would be wrong for a picture already stored.
    EXPECT_LE(*modified, std::time(nullptr));

    auto again = fetch(path, {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_EQ(again->body, "");
    EXPECT_EQ(again->get_header_value("ETag"), etag);

    auto part = fetch(path, {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    // Bytes 100 to 199 with both ends included are 100 bytes.
    EXPECT_EQ(part->body, whole->body.substr(100, 100));
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/" + std::to_string(whole->body.size()));
}

TEST_F(CachedContent, FilesFromTheStaticFolderAnswer304AndRangesAndChangeTheirTag) {
    std::filesystem::create_directories(dir_ / "static");
    std::string bytes;
    // The letters repeat every 26 bytes, so a slice taken a few bytes off does not compare equal.
    for (int i = 0; i < 200'000; ++i) bytes += static_cast<char>('a' + i % 26);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // shop restarts and serves it.
    std::ofstream(dir_ / "static" / "clip.mp4", std::ios::binary) << bytes;
    options_.static_dir = (dir_ / "static").string();
    restart();

    auto whole = fetch("/clip.mp4");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    const std::string etag = whole->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_TRUE(web::parseHttpDate(whole->get_header_value("Last-Modified")));
    EXPECT_EQ(fetch("/clip.mp4", {{"If-None-Match", etag}})->status, 304);
    EXPECT_EQ(fetch("/clip.mp4", {{"If-Modified-Since", whole->get_header_value("Last-Modified")}})->status, 304);

    // A slice from the middle and the end of the file, as a player seeks.
    auto middle = fetch("/clip.mp4", {{"Range", "bytes=150000-150009"}});
    EXPECT_EQ(middle->status, 206);
    EXPECT_EQ(middle->body, bytes.substr(150000, 10));
    auto tail = fetch("/clip.mp4", {{"Range", "bytes=-7"}});
    EXPECT_EQ(tail->status, 206);
    EXPECT_EQ(tail->body, bytes.substr(bytes.size() - 7));
    auto head = fetch("/clip.mp4", {{"Range", "bytes=1000-"}}, true);
    EXPECT_EQ(head->status, 206);
    // A HEAD carries no body, so the length header shows the slice: 200,000 - 1,000 = 199,000
    // bytes.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(bytes.size() - 1000));
    // The last byte is 199,999, so this range starts one past the end.
    auto beyond = fetch("/clip.mp4", {{"Range", "bytes=200000-"}});
    EXPECT_EQ(beyond->status, 416);
    EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */200000");

    // A replaced file is a new version: the old tag no longer matches.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Opening the stream truncates the old file. The pause before it keeps the two modification
    // times apart.
    std::ofstream(dir_ / "static" / "clip.mp4", std::ios::binary) << "new";
    auto changed = fetch("/clip.mp4", {{"If-None-Match", etag}});
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "new");
}

}  // namespace
}  // namespace shop::test
