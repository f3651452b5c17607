// The bundle format, the cache on disk and the loader, against a scripted transport and a
// temp folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/bundles/bundle_loader.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"
#include "tests/archive/zip_maker.h"
#include "tests/support/app_fixture.h"
#include "tools/bundle/bundle_builder.h"

namespace fs = std::filesystem;
namespace pb = platform::bundles;
using testing_support::AppFixture;

namespace {

// A minimal valid glTF binary: the 12-byte header alone.
std::string tinyGlb() {
    std::string s = "glTF";
    // The version, 2, and the total length, 12, go in low byte first, so 12 becomes 0C 00 00 00.
    // The length counts the four magic bytes as well: 4 + 4 + 4.
    for (std::uint32_t v : {2u, 12u})
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
const char* kScene = R"({"root": {"name": "canvas", "rect": {"anchor": "stretch", "size": [0, 0]}}})";

// The label is appended to scenes/a.json alone, so two labels give archives with different content
// hashes while names, kinds and order stay the same. The scenes are listed b before a, so a reader
// that sorted them would be caught.
tools::bundle::Built demoBundle(const std::string& label = "one") {
    auto b = tools::bundle::build({{"scenes/b.json", kScene},
                                   {"scenes/a.json", std::string(kScene) + " // " + label},
                                   {"models/kit.glb", tinyGlb()},
                                   {"textures/kit.png", "\x89PNG\r\n\x1a\n...."}},
                                  {{"scenes/b.json", "scenes/a.json"}, ""});
    EXPECT_EQ(b.error, "");
    return b;
}

// A coroutine, so that the load can be awaited across frames. The load is taken by value and so
// lives in the coroutine's own frame; a reference to a caller's temporary would dangle after the
// first suspension.
platform::Task loadInto(pb::LoadBundle load, std::shared_ptr<pb::BundleRequest>* out) {
    *out = load.request();
    co_await load;
}

// Loads through the app's loader in a task of a scene behaviour, as a controller would.
struct Loading : ::testing::Test {
    AppFixture f;
    void SetUp() override { ASSERT_TRUE(f.open("asset")); }
    pb::BundleLoader& loader() { return pb::bundleLoader(*f.app); }
    // Returns the request while the load may still be running. It passes the address of a local,
    // so loadInto must have written through it before startTask returns.
    std::shared_ptr<pb::BundleRequest> start(pb::LoadBundle load) {
        std::shared_ptr<pb::BundleRequest> out;
        f.app->scene()->behaviourByClass("downloadasset")->startTask("load", loadInto(std::move(load), &out));
        return out;
    }
    // For loads the transport can answer by a rule. Two frames must be enough to finish; a load
    // that waits for a reply given by hand fails the isDone check, so such a test uses start()
    // instead.
    std::shared_ptr<pb::BundleRequest> loadNow(pb::LoadBundle load) {
        auto r = start(std::move(load));
        f.frames(2);
        EXPECT_TRUE(r->isDone());
        return r;
    }
    std::size_t gets() const { return f.transport.requests().size(); }
    // Every file the cache folder holds, the download area included.
    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(f.files / "cache"))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), f.files / "cache").string());
        return out;
    }
};

}  // namespace

TEST(BundleFormat, TheToolsBundleLoadsWithItsOrderAndKinds) {
    auto built = demoBundle();
    auto read = platform::archive::readArchive(built.archive);
    ASSERT_TRUE(read.ok()) << read.error;
    std::string error;
    auto b = pb::Bundle::fromEntries(read.entries, "https://web.test/x.bundle", error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->scenePaths(), (std::vector<std::string>{"scenes/b.json", "scenes/a.json"}));
    EXPECT_EQ(b->mainAsset(), "models/kit.glb");
    EXPECT_EQ(b->assetNames().front(), "models/kit.glb") << "the main asset comes first";
    EXPECT_NE(b->sceneText("scenes/a.json"), nullptr);
    EXPECT_EQ(b->loadAsset("textures/kit.png")->kind, pb::AssetKind::Texture);
    // The hash line the client reads is the archive's content hash.
    auto hash = pb::readManifestHash(built.manifest);
    ASSERT_EQ(hash.outcome, pb::ManifestHash::Outcome::Found);
    EXPECT_EQ(hash.hash.hex(), built.hashHex);
    EXPECT_EQ(demoBundle().hashHex, built.hashHex) << "the same files give the same bytes";
    EXPECT_NE(demoBundle("two").hashHex, built.hashHex);
    b->unload(false);
    EXPECT_EQ(b->sceneText("scenes/a.json"), nullptr);
    EXPECT_EQ(b->loadAsset("models/kit.glb"), nullptr);
}

TEST(BundleFormat, RefusesAnIndexThatDoesNotMatchItsEntries) {
    using testing_support::makeZipArchive;
    const std::string okIndex = R"({"format": 1, "scenes": ["s.json"], "main_asset": "", "assets": [{"name": "s.json", "kind": "scene"}]})";
    struct Case {
        const char* what;
        std::vector<testing_support::ZipItem> items;
    } cases[] = {
        {"no index", {{"s.json", kScene}}},
        {"another format", {{"bundle.json", R"({"format": 2, "scenes": [], "assets": []})"}}},
        {"a listed asset missing", {{"bundle.json", okIndex}}},
        {"a model that is not glTF", {{"bundle.json", R"({"format": 1, "scenes": [], "assets": [{"name": "m.glb", "kind": "model"}]})"}, {"m.glb", "junk"}}},
        {"a kind that lies", {{"bundle.json", R"({"format": 1, "scenes": [], "assets": [{"name": "s.json", "kind": "audio"}]})"}, {"s.json", kScene}}},
        {"a scene not among the scene assets", {{"bundle.json", R"({"format": 1, "scenes": ["t.json"], "assets": [{"name": "s.json", "kind": "scene"}]})"}, {"s.json", kScene}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = platform::archive::readArchive(makeZipArchive(c.items));
        // The zip itself must read well, so the refusal that follows can only come from
        // fromEntries and its look at the index.
        ASSERT_TRUE(read.ok());
        std::string error;
        EXPECT_EQ(pb::Bundle::fromEntries(read.entries, "u", error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    // The counterpart to the refusals: the index of the third case with its entry present is
    // accepted. Without it a fromEntries that refused everything would pass the loop above.
    std::string error;
    auto read = platform::archive::readArchive(makeZipArchive({{"bundle.json", okIndex}, {"s.json", kScene}}));
    EXPECT_NE(pb::Bundle::fromEntries(read.entries, "u", error), nullptr) << error;
}

TEST(BundleCache, KeysDropTheQueryAndKeepVersionsAndHashesApart) {
    const auto h = pb::Hash128::parse("00112233445566778899aabbccddeeff");
    // The hash is the same and only the query differs, so both addresses must share one entry;
    // r=12 and r=99 would otherwise each cost a download.
    EXPECT_EQ(pb::CacheKey::ofHash("https://w.test/a.bundle?r=12", h).id(), pb::CacheKey::ofHash("https://w.test/a.bundle?r=99", h).id());
    EXPECT_NE(pb::CacheKey::ofVersion("https://w.test/a.bundle", 1).id(), pb::CacheKey::ofVersion("https://w.test/a.bundle", 2).id());
    EXPECT_NE(pb::CacheKey::ofVersion("https://w.test/a.bundle", 1).id(), pb::CacheKey::ofVersion("https://w.test/b.bundle", 1).id());
}

TEST(BundleCache, ClearsByLastUseAndKeepsEntriesAcrossRuns) {
    fs::path dir = AppFixture::uniqueFolder();
    // The clock is a variable the cache reads through a callback, so time moves by hand: a is
    // stored at 1000, b at 1005, and the clearing runs at 1005.5.
    double now = 1000;
    // Stores as a download would: write to the incoming path, then hand the file to store(). The
    // stream is a temporary, closed at the end of its statement, so the bytes are in the file
    // before store() sees it.
    auto put = [&](pb::BundleCache& c, const pb::CacheKey& k) {
        auto p = c.incomingPath(k);
        std::ofstream(p, std::ios::binary) << "zip";
        ASSERT_TRUE(c.store(k, p));
    };
    const auto a = pb::CacheKey::ofVersion("https://w.test/a.bundle", 1), b = pb::CacheKey::ofVersion("https://w.test/b.bundle", 1);
    {
        pb::BundleCache cache(dir, [&] { return now; });
        ASSERT_TRUE(cache.ready());
        put(cache, a);
        now += 5;
        put(cache, b);
        now += 0.5;
        EXPECT_TRUE(cache.clear(1));
        EXPECT_FALSE(cache.isCached(a)) << "unused for 5.5 s";
        EXPECT_TRUE(cache.isCached(b)) << "used 0.5 s ago";
    }
    pb::BundleCache again(dir, [&] { return now; });  // the next run of the app
    EXPECT_TRUE(again.isCached(b));
    fs::path extra = dir.parent_path() / (dir.filename().string() + "-extra");
    ASSERT_TRUE(again.addFolder(extra));
    std::ofstream(extra / "stray.bundle") << "zip";  // an archive whose record was lost
    // A stray has no record to be found by, so clearAll must go through the files of the folders,
    // the added one included, and not just its list of entries.
    EXPECT_TRUE(again.clearAll());
    EXPECT_EQ(again.entryCount(), 0u);
    EXPECT_FALSE(fs::exists(extra / "stray.bundle"));
    fs::remove_all(dir);
    fs::remove_all(extra);
}

// Nothing in the cache folder is followed: an "incoming" that links elsewhere is not
// emptied into, and an entry that links to a file outside is no entry.
TEST(BundleCache, LinksInsideTheCacheAreNeverFollowed) {
    const fs::path root = fs::temp_directory_path() / ("bundle-cache-links-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path dir = root / "cache", victim = root / "victim";
    fs::create_directories(dir);
    fs::create_directories(victim);
    std::ofstream(victim / "precious.txt") << "keep me";
    // The link is in place before the cache is constructed, since the constructor is what sets up
    // incoming: it must drop the link itself and make a real folder, leaving the target's files
    // alone.
    fs::create_directory_symlink(victim, dir / "incoming");
    double now = 1000;
    pb::BundleCache cache(dir, [&] { return now; });
    ASSERT_TRUE(cache.ready());
    EXPECT_TRUE(fs::exists(victim / "precious.txt")) << "emptied the folder the link points to";
    EXPECT_FALSE(fs::is_symlink(dir / "incoming"));
    EXPECT_TRUE(fs::is_directory(dir / "incoming"));
    EXPECT_EQ(cache.incomingPath(pb::CacheKey::ofVersion("https://web.test/a.bundle", 1)).parent_path(), dir / "incoming");

    // An entry whose files link outside.
    const auto key = pb::CacheKey::ofVersion("https://web.test/b.bundle", 1);
    // An entry is a pair of files named after the key's id, .bundle and .json. Both are links
    // here, and the record behind the second matches the key's address and version, so the links
    // are what is left to refuse it by.
    fs::create_symlink(victim / "precious.txt", dir / (key.id() + ".bundle"));
    std::ofstream(victim / "record.json") << R"({"url":"https://web.test/b.bundle","version":1,"lastUsed":0})";
    fs::create_symlink(victim / "record.json", dir / (key.id() + ".json"));
    EXPECT_FALSE(cache.isCached(key));
    EXPECT_FALSE(cache.use(key));
    // The linked record says lastUsed 0 and the clock stands at 1000, so by age it would be due.
    // Clearing must still succeed, and both targets must outlast it.
    EXPECT_TRUE(cache.clear(1));
    EXPECT_TRUE(cache.clearAll());
    EXPECT_TRUE(fs::exists(victim / "precious.txt"));
    EXPECT_TRUE(fs::exists(victim / "record.json"));
    fs::remove_all(root);
}

TEST_F(Loading, ByHashTheCacheAnswersAlthoughTheQueryDiffers) {
    auto built = demoBundle();
    const auto hash = pb::Hash128::parse(built.hashHex);
    f.transport.onPath("/a.bundle", 200, built.archive);
    auto first = loadNow(loader().load("https://web.test/a.bundle?r=123.5", hash));
    ASSERT_EQ(first->error(), "");
    EXPECT_FALSE(first->fromCache());
    EXPECT_EQ(gets(), 1u);
    EXPECT_TRUE(loader().cache().isCached(pb::CacheKey::ofHash("https://web.test/a.bundle", hash)));

    auto second = loadNow(loader().load("https://web.test/a.bundle?r=98765", hash));
    ASSERT_EQ(second->error(), "");
    EXPECT_TRUE(second->fromCache());
    EXPECT_EQ(gets(), 1u) << "no second download";
    EXPECT_EQ(second->bundle()->scenePaths().front(), "scenes/b.json");
    EXPECT_FLOAT_EQ(second->progress(), 1.0f);

    // Another hash for the same address is another entry: downloaded again.
    loadNow(loader().load("https://web.test/a.bundle?r=5", pb::Hash128::parse("ffeeddccbbaa99887766554433221100")));
    // Only the request count is checked: the served bytes have another content hash than the one
    // asked for, so this load itself is refused, as the next test shows.
    EXPECT_EQ(gets(), 2u);
}

// A bundle asked for by its content hash whose bytes hash to something else (a changed
// file on the server, a proxy's page) is neither opened nor kept.
TEST_F(Loading, ByHashABundleThatDoesNotMatchItsHashIsRefusedAndNotKept) {
    // The request carries the hash of one build while the server hands out another; both are
    // well-formed bundles, so only the hash comparison can refuse the load.
    const auto asked = pb::Hash128::parse(demoBundle("one").hashHex);
    f.transport.onPath("/a.bundle", 200, demoBundle("two").archive);
    auto r = loadNow(loader().load("https://web.test/a.bundle", asked));
    EXPECT_EQ(r->error(), "the bundle does not match its content hash");
    EXPECT_EQ(r->bundle(), nullptr);
    // front() on an empty list would be undefined, but gtest evaluates the streamed part only when
    // the check fails, and then the list has an entry.
    EXPECT_TRUE(cacheFiles().empty()) << cacheFiles().front();
    EXPECT_FALSE(loader().cache().isCached(pb::CacheKey::ofHash("https://web.test/a.bundle", asked)));
}

TEST_F(Loading, ADamagedEntryIsDroppedAndFetchedAgain) {
    f.transport.onPath("/a.bundle", 200, demoBundle().archive);
    ASSERT_EQ(loadNow(loader().load("https://web.test/a.bundle", 1u))->error(), "");
    // Overwrites the stored archive and leaves its record untouched, so the damage is in the
    // archive alone and has to be noticed during the load.
    for (auto& e : fs::directory_iterator(f.files / "cache"))
        if (e.path().extension() == ".bundle") std::ofstream(e.path(), std::ios::trunc) << "not a zip any more";
    auto again = loadNow(loader().load("https://web.test/a.bundle", 1u));
    EXPECT_EQ(again->error(), "");
    EXPECT_FALSE(again->fromCache());
    EXPECT_EQ(gets(), 2u);
    EXPECT_TRUE(loader().load("https://web.test/a.bundle", 1u).await_ready()) << "stored anew";
}

TEST_F(Loading, ProgressRunsWhileTheDownloadComesIn) {
    // No rule is set for the path, so the request stays pending and the test plays the server;
    // start() is used because loadNow would insist on a finished load.
    auto r = start(loader().load("https://web.test/a.bundle", 1u));
    f.frames(1);
    auto id = f.transport.pending().front();
    EXPECT_FLOAT_EQ(r->progress(), 0.0f);
    f.transport.setProgress(id, 250, 1000);
    // 250 of 1000 bytes gives 0.25, with no frame run in between, so the figure does not wait for
    // the loop.
    EXPECT_FLOAT_EQ(r->progress(), 0.25f);
    EXPECT_FALSE(r->isDone());
    f.transport.reply(id, 200, demoBundle().archive);
    f.frames(1);
    EXPECT_TRUE(r->isDone());
    EXPECT_FLOAT_EQ(r->progress(), 1.0f);
}

TEST_F(Loading, FailuresGiveAnErrorAndLeaveNothingBehind) {
    using testing_support::makeZipArchive;
    struct Case {
        const char* what;
        long status;
        std::string body;
        const char* error;
    } cases[] = {
        {"server error", 404, "<html>not here</html>", "HTTP error 404"},
        {"not a zip", 200, "<html>a login page</html>", "damaged"},
        {"a hostile archive", 200, makeZipArchive({{"../../escape.txt", "x"}}), "damaged"},
        {"a zip that is no bundle", 200, makeZipArchive({{"readme.txt", "x"}}), "damaged"},
    };
    // The cases share one cache folder and one key. Each must leave the folder empty, or the next
    // could be answered from what the last one stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.transport.clearRules();
        f.transport.onPath("/a.bundle", c.status, c.body);
        auto r = loadNow(loader().load("https://web.test/a.bundle", 1u));
        EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
        EXPECT_EQ(r->bundle(), nullptr);
        EXPECT_TRUE(cacheFiles().empty()) << cacheFiles().front();
    }
    f.transport.clearRules();
    f.transport.onPathFail("/a.bundle", "connection refused");
    EXPECT_EQ(loadNow(loader().load("https://web.test/a.bundle", 1u))->error(), "connection refused");
    // From the download area cache/incoming, ../../ leads to the files folder, so this is where
    // the archive's entry would land if its name were followed.
    EXPECT_FALSE(fs::exists(f.files / "escape.txt"));
}
