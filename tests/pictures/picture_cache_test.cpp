// Pictures kept on disk between runs: a warm start shows them without downloading a byte
// (a 304 keeps them, a fresh one is not even asked about), a changed ETag replaces the kept
// file, the size bound drops the least recently used file, and no link in the folder is
// ever followed. Real HTTP on loopback against a server that sends validators.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/loop/scheduler.h"
#include "platform/net/curl_transport.h"
#include "platform/loop/decode_wait.h"
#include "platform/pictures/picture_cache.h"
#include "tests/net/test_server.h"
#include "tests/support/picture_files.h"
#include "tests/support/scripted_transport.h"

using namespace platform;
using namespace platform::pictures;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

fs::path freshDir(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("picture-cache-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Serves /p<k>.png with an ETag and a max-age, answers a matching If-None-Match with 304,
// and counts what it sent.
struct ValidatingServer {
    net_test::LoopbackServer http;
    std::mutex mutex;
    std::map<std::string, std::pair<std::string, std::string>> files;  // path -> body, etag
    std::atomic<int> maxAge{0};
    std::atomic<long> bodyBytes{0};
    std::atomic<int> fulls{0}, notModified{0};
    std::vector<std::string> validators;  // If-None-Match of each request

    ValidatingServer() {
        http.server().Get(R"(/p\d+\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const auto it = files.find(req.path);
            if (it == files.end()) {
                res.status = 404;
                return;
            }
            const auto& [body, etag] = it->second;
            validators.push_back(req.get_header_value("If-None-Match"));
            res.set_header("ETag", etag);
            res.set_header("Cache-Control", "max-age=" + std::to_string(maxAge.load()));
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                ++notModified;
                return;
            }
            ++fulls;
            bodyBytes += static_cast<long>(body.size());
            res.set_content(body, "image/png");
        });
        http.start();
    }
    void put(const std::string& path, std::string body, std::string etag) {
        std::lock_guard lock(mutex);
        files[path] = {std::move(body), std::move(etag)};
    }
    void resetCounts() {
        std::lock_guard lock(mutex);
        bodyBytes = 0;
        fulls = 0;
        notModified = 0;
        validators.clear();
    }
};

// One run of the app's picture path: a decoder downloading over its own transport, with
// the cache in `folder`.
struct AppRun {
    testing_support::ScriptedTransport transport;
    Scheduler::Clocks clocks;
    Scheduler scheduler{transport, clocks};
    CurlTransport curl;
    PictureDecoder decoder;
    explicit AppRun(const fs::path& folder, std::uint64_t bytes = 16u << 20) {
        decoder.setDownloads(curl.siblings());
        decoder.setCache(folder, bytes);
    }
    ~AppRun() { scheduler.stopAll(); }

    static Task into(PictureDecoder& d, std::string url, DecodeResult& out, bool& done) {
        HttpRequest r;
        r.url = std::move(url);
        out = co_await DecodePicture(d, std::move(r), Size{64, 64});
        done = true;
    }
    // Every picture of `urls`, decoded, in order; empty entries for those that did not come.
    std::vector<PicturePtr> show(const std::vector<std::string>& urls) {
        std::vector<DecodeResult> results(urls.size());
        std::unique_ptr<bool[]> done(new bool[urls.size()]());
        for (std::size_t i = 0; i < urls.size(); ++i) scheduler.start(nullptr, "picture", into(decoder, urls[i], results[i], done[i]));
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!std::all_of(done.get(), done.get() + urls.size(), [](bool b) { return b; }) &&
               std::chrono::steady_clock::now() < until) {
            scheduler.beginFrame();
            decoder.collect([this](std::uint64_t event) { scheduler.signal(event); });
            std::this_thread::sleep_for(200us);
        }
        std::vector<PicturePtr> out;
        for (auto& r : results) out.push_back(r.picture);
        return out;
    }
};

bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    return done();
}

HttpResult reply(std::string body, std::string etag, std::string control = "max-age=60") {
    HttpResult r;
    r.completed = true;
    r.status = 200;
    r.body = std::move(body);
    r.headers = {{"etag", std::move(etag)}, {"cache-control", std::move(control)}};
    return r;
}

}  // namespace

TEST(PictureCache, AWarmStartShowsTheFeedWithoutDownloadingAByte) {
    struct Case {
        int maxAge;
        int expectedNotModified;  // of the six pictures
    };
    // Past its max-age every picture is asked about and answered 304; within it none is.
    for (const Case c : {Case{0, 6}, Case{3600, 0}}) {
        SCOPED_TRACE("max-age " + std::to_string(c.maxAge));
        ValidatingServer server;
        server.maxAge = c.maxAge;
        std::vector<std::string> urls;
        long total = 0;
        for (int k = 0; k < 6; ++k) {
            std::string body = test_pictures::makePng(40 + k, 30);
            total += static_cast<long>(body.size());
            server.put("/p" + std::to_string(k) + ".png", std::move(body), "\"v1-" + std::to_string(k) + "\"");
            urls.push_back(server.http.url("/p" + std::to_string(k) + ".png"));
        }
        const fs::path folder = freshDir("warm") / "pictures";
        {
            AppRun cold(folder);
            const auto shown = cold.show(urls);
            for (const auto& p : shown) ASSERT_TRUE(p);
            EXPECT_EQ(server.bodyBytes.load(), total);
        }
        for (int start = 0; start < 2; ++start) {  // a 304 leaves the kept file for the next start too
            server.resetCounts();
            AppRun warm(folder);
            const auto shown = warm.show(urls);
            for (std::size_t k = 0; k < shown.size(); ++k) {
                ASSERT_TRUE(shown[k]) << k;
                EXPECT_EQ(shown[k]->width, static_cast<int>(40 + k));
            }
            ASSERT_TRUE(eventually([&] { return server.notModified.load() >= c.expectedNotModified; }));
            std::this_thread::sleep_for(20ms);  // room for a stray full download to show up
            EXPECT_EQ(server.bodyBytes.load(), 0);
            EXPECT_EQ(server.fulls.load(), 0);
            EXPECT_EQ(server.notModified.load(), c.expectedNotModified);
            std::lock_guard lock(server.mutex);
            for (const auto& v : server.validators) EXPECT_EQ(v.rfind("\"v1-", 0), 0u) << v;
        }
    }
}

TEST(PictureCache, AChangedETagReplacesTheKeptPicture) {
    ValidatingServer server;
    server.put("/p1.png", test_pictures::makePng(20, 10), "\"old\"");
    const std::string url = server.http.url("/p1.png");
    const fs::path folder = freshDir("changed") / "pictures";
    {
        AppRun cold(folder);
        ASSERT_TRUE(cold.show({url})[0]);
    }
    server.put("/p1.png", test_pictures::makePng(30, 10), "\"new\"");
    {
        AppRun warm(folder);
        const auto shown = warm.show({url});
        ASSERT_TRUE(shown[0]);
        EXPECT_EQ(shown[0]->width, 20);  // the kept one at once, asked about behind it
        ASSERT_TRUE(eventually([&] {
            PictureCache look(folder, 16u << 20);
            auto e = look.find(url);
            return e && e->etag == "\"new\"";
        }));
    }
    server.resetCounts();
    AppRun next(folder);
    const auto shown = next.show({url});
    ASSERT_TRUE(shown[0]);
    EXPECT_EQ(shown[0]->width, 30);
    ASSERT_TRUE(eventually([&] { return server.notModified.load() == 1; }));
    EXPECT_EQ(server.bodyBytes.load(), 0);
}

TEST(PictureCache, TheBoundDropsTheLeastRecentlyUsedAcrossRuns) {
    const fs::path folder = freshDir("lru") / "pictures";
    const std::string body(1000, 'x');
    // Room for two entries of about 1.1 kB, not three.
    const std::uint64_t bound = 2500;
    {
        PictureCache cache(folder, bound);
        cache.store("http://h/a", reply(body, "a"));
        cache.store("http://h/b", reply(body, "b"));
        ASSERT_TRUE(cache.find("http://h/a"));  // a is now used after b
        cache.store("http://h/c", reply(body, "c"));
        EXPECT_TRUE(cache.find("http://h/a"));
        EXPECT_FALSE(cache.find("http://h/b"));
        EXPECT_TRUE(cache.find("http://h/c"));  // c now the last used, a before it
        EXPECT_LE(cache.bytes(), bound);
    }
    PictureCache again(folder, bound);  // the order is read back from the folder
    again.store("http://h/d", reply(body, "d"));
    EXPECT_FALSE(again.find("http://h/a"));
    EXPECT_TRUE(again.find("http://h/c"));
    EXPECT_TRUE(again.find("http://h/d"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 2u);
}

TEST(PictureCache, ADamagedFileReadsAsAbsentAndIsDropped) {
    // Cut short (a full disk, a run that died) or a byte changed in the picture.
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut short" : "a byte changed");
        const fs::path folder = freshDir("damaged") / "pictures";
        PictureCache cache(folder, 1u << 20);
        cache.store("http://h/a", reply(std::string(500, 'y'), "a"));
        ASSERT_TRUE(cache.find("http://h/a"));
        const fs::path file = fs::directory_iterator(folder)->path();
        if (cut) {
            fs::resize_file(file, fs::file_size(file) - 10);
        } else {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(-20, std::ios::end);
            f.put('Y');
        }
        EXPECT_FALSE(cache.find("http://h/a"));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(PictureCache, NoLinkInTheFolderIsFollowedOrRemovedThrough) {
    const fs::path root = freshDir("links");
    const fs::path folder = root / "pictures";
    const std::string body(1000, 'z');
    std::string entryName;
    {
        PictureCache cache(folder, 1u << 20);
        cache.store("http://h/a", reply(body, "a"));
        entryName = fs::directory_iterator(folder)->path().filename();
    }
    // The entry's name now a link to a well-formed entry outside the folder.
    const fs::path outside = root / "outside.pic";
    fs::rename(folder / entryName, outside);
    const std::string outsideBefore = slurp(outside);
    fs::create_symlink(outside, folder / entryName);
    // And a link to a folder outside, named like an entry, for eviction to walk into.
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere/keep.txt") << "mine";
    fs::create_symlink(root / "elsewhere", folder / "00000000000000ff.pic");
    {
        PictureCache cache(folder, 2500);
        EXPECT_FALSE(cache.find("http://h/a")) << "read through the link";
        cache.store("http://h/a", reply(std::string(1000, 'n'), "n"));
        for (const char* u : {"http://h/b", "http://h/c", "http://h/d"}) cache.store(u, reply(body, u));
        EXPECT_FALSE(cache.find("http://h/a"));
    }
    EXPECT_TRUE(fs::is_symlink(folder / entryName));
    EXPECT_EQ(slurp(outside), outsideBefore);
    EXPECT_TRUE(fs::is_symlink(folder / "00000000000000ff.pic"));
    EXPECT_EQ(slurp(root / "elsewhere/keep.txt"), "mine");

    // A cache folder that is itself a link is not used at all.
    fs::create_directories(root / "target");
    fs::create_symlink(root / "target", root / "linked");
    PictureCache linked(root / "linked", 1u << 20);
    EXPECT_FALSE(linked.usable());
    linked.store("http://h/a", reply(body, "a"));
    EXPECT_TRUE(fs::is_empty(root / "target"));
}
