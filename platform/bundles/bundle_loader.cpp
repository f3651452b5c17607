/*
 * Loads a bundle for a waiting task, from the cache if it can and over HTTP otherwise, and lets
 * scenes be looked up in the bundles still loaded. await_ready tries the cache; on a miss
 * await_suspend starts the transfer and parks the task, and await_resume checks the result, opens
 * the archive and stores it. finish closes a load by filling the shared request, which others may
 * be watching meanwhile. The loader holds its bundles by weak references only, so whoever took a
 * bundle from the request decides how long it lives.
 */
#include "platform/bundles/bundle_loader.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <sodium.h>
#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

namespace platform::bundles {

namespace fs = std::filesystem;

namespace {

// The content hash the manifest states for an archive: BLAKE2b with a 16-byte digest, of
// the file as downloaded (`file`), or of `body` when there is no file.
Hash128 contentHash(const fs::path& file, const std::string& body) {
    Hash128 h;
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, h.bytes.size());
    if (file.empty()) {
        crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    } else {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> buf(1 << 16);
        // The last block is usually short: read then fails, but gcount is above zero and the block
        // is still hashed. A file of 100000 bytes gives 65536, then 34464, then 0, which ends the
        // loop.
        while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0)
            crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(buf.data()), std::size_t(in.gcount()));
        if (in.bad()) return {};
    }
    crypto_generichash_final(&st, h.bytes.data(), h.bytes.size());
    return h;
}

}  // namespace

float BundleRequest::progress() const {
    if (done_) return 1.0f;
    if (!transport_ || !transfer_) return 0.0f;
    auto p = transport_->progress(transfer_);
    // A total of zero would be divided by, so it reads as no progress yet.
    if (!p || p->total == 0) return 0.0f;
    // 50 of 200 bytes give 0.25; the cap holds the value at 1 should more arrive than the total
    // says.
    return std::min(1.0f, static_cast<float>(static_cast<double>(p->received) / static_cast<double>(p->total)));
}

LoadBundle::LoadBundle(BundleLoader& loader, std::string url, CacheKey key)
    : loader_(loader), url_(std::move(url)), key_(std::move(key)) {}

// Clears the transfer id and sets done, after which progress() gives 1 without asking the
// transport, on failure too. A null bundle marks a failed load and is not tracked.
void LoadBundle::finish(std::string error, std::shared_ptr<Bundle> bundle) {
    request_->transfer_ = 0;
    request_->done_ = true;
    request_->error_ = std::move(error);
    request_->bundle_ = std::move(bundle);
    if (request_->bundle_) loader_.track(request_->bundle_);
}

// Returning true keeps the task running: await_resume follows at once and hands out the finished
// request. A cached archive that does not open is dropped, and the load goes on as if it had never
// been there.
bool LoadBundle::await_ready() {
    auto& cache = loader_.cache_;
    if (auto file = cache.use(key_)) {
        std::string error;
        if (auto b = loader_.open(*file, url_, error)) {
            request_->fromCache_ = true;
            finish({}, std::move(b));
            return true;
        }
        spdlog::warn("cached bundle {} is damaged ({}); fetching it again", key_.url, error);
        cache.drop(key_);
    }
    return false;
}

void LoadBundle::await_suspend(Task::Handle h) {
    HttpTransport& t = detail::transportOf(h);
    HttpRequest r;
    r.url = url_;
    r.maxBytes = loader_.options_.maxDownloadBytes;
    // Without a usable cache folder the download stays in memory and incoming_ stays empty;
    // await_resume tells the two cases apart by that.
    if (loader_.cache_.ready()) {
        incoming_ = loader_.cache_.incomingPath(key_);
        r.sink = HttpRequest::Sink::File;
        r.filePath = incoming_.string();
    }
    guard_ = TransferGuard(t, t.start(std::move(r)));
    request_->transport_ = &t;
    request_->transfer_ = guard_.id();
    // The address of result_ is handed over here and read in await_resume, so this object must not
    // move while the task is waiting.
    detail::suspendOn(h, detail::WaitKind::Transfer, 0, guard_.id(), &result_);
}

std::shared_ptr<BundleRequest> LoadBundle::await_resume() {
    if (request_->done_) return request_;  // taken from the cache
    guard_.finished();
    std::error_code ec;
    // Called on the ways out that do not keep the file; does nothing for a download held in
    // memory.
    auto discard = [&] {
        if (!incoming_.empty()) fs::remove(incoming_, ec);
    };
    if (!result_.completed) {
        discard();
        finish(result_.error.empty() ? "download failed" : result_.error, nullptr);
        return request_;
    }
    // Without this check an error page would be taken for an archive and reported as a damaged
    // bundle.
    if (result_.status < 200 || result_.status >= 300) {
        discard();
        finish("HTTP error " + std::to_string(result_.status), nullptr);
        return request_;
    }
    // A bundle asked for by its content hash is that content or nothing: it is neither
    // opened nor kept when its bytes hash to something else.
    if (key_.byHash && !(contentHash(incoming_, result_.body) == key_.hash)) {
        discard();
        spdlog::warn("bundle from {} refused: it does not match the content hash {}", withoutQuery(url_), key_.hash.hex());
        finish("the bundle does not match its content hash", nullptr);
        return request_;
    }
    std::string error;
    std::shared_ptr<Bundle> b;
    if (incoming_.empty()) {
        auto read = archive::readArchive(result_.body, loader_.options_.limits);
        if (read.ok()) b = Bundle::fromEntries(std::move(read.entries), url_, error);
        else error = read.error;
    } else {
        b = loader_.open(incoming_, url_, error);
    }
    if (!b) {
        discard();
        spdlog::warn("bundle from {} refused: {}", withoutQuery(url_), error);
        finish("the bundle is damaged: " + error, nullptr);
        return request_;
    }
    // Stored only after it has opened, so an archive that was refused does not enter the cache.
    // The bundle already has its data in memory, so a failed store costs a new download next time
    // but does not fail this load.
    if (!incoming_.empty() && !loader_.cache_.store(key_, incoming_)) {
        discard();
        spdlog::warn("bundle from {} could not be stored in the cache", key_.url);
    }
    finish({}, std::move(b));
    return request_;
}

BundleLoader::BundleLoader(HttpTransport& http, BundleCache cache, LoaderOptions options)
    : http_(http), cache_(std::move(cache)), options_(std::move(options)) {}

// Cached files and fresh downloads both come through here, under the same limits and the same
// index checks.
std::shared_ptr<Bundle> BundleLoader::open(const fs::path& archiveFile, const std::string& url, std::string& error) {
    auto read = archive::readArchiveFile(archiveFile, options_.limits);
    if (!read.ok()) {
        error = read.error;
        return nullptr;
    }
    return Bundle::fromEntries(std::move(read.entries), url, error);
}

void BundleLoader::track(const std::shared_ptr<Bundle>& b) {
    // Drops references to bundles that are gone or unloaded. New ones go to the end, an order
    // bundleWithScene relies on.
    std::erase_if(loaded_, [](const auto& w) {
        auto s = w.lock();
        return !s || !s->loaded();
    });
    loaded_.push_back(b);
}

std::vector<std::shared_ptr<Bundle>> BundleLoader::loadedBundles() {
    std::vector<std::shared_ptr<Bundle>> out;
    for (auto& w : loaded_)
        if (auto s = w.lock(); s && s->loaded()) out.push_back(s);
    return out;
}

std::shared_ptr<Bundle> BundleLoader::bundleWithScene(const std::string& path) {
    // Walked from the back, so the latest bundle wins when two carry the same scene path.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it)
        if (auto b = it->lock(); b && b->sceneText(path)) return b;
    return nullptr;
}

std::optional<std::string> BundleLoader::sceneText(const std::string& path) {
    auto b = bundleWithScene(path);
    // The text is copied, because the pointer is good only while the bundle stays loaded; `b`
    // keeps the bundle alive during the copy.
    return b ? std::optional<std::string>(*b->sceneText(path)) : std::nullopt;
}

namespace {

fs::path defaultCacheFolder() {
    // An empty variable counts as unset, so that the path is not built from nothing; the current
    // folder is the last resort.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return fs::path(x) / "shopclient/bundles";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".cache/shopclient/bundles";
    return fs::current_path() / ".shopclient-cache/bundles";
}

struct LoaderSlot {
    std::unique_ptr<BundleLoader> loader;
};

}  // namespace

BundleLoader& bundleLoader(AppContext& app) {
    auto& slot = app.state().get<LoaderSlot>();
    // The settings are read on the first call only; changing them later does not affect the loader
    // already made.
    if (!slot.loader) {
        LoaderOptions o;
        std::string dir = app.settings().get("bundleCacheDir");
        const std::string cacheRoot = app.settings().get("cacheDir");
        if (!dir.empty()) o.cacheFolder = dir;
        else if (!cacheRoot.empty()) o.cacheFolder = fs::path(cacheRoot) / "bundles";
        else o.cacheFolder = defaultCacheFolder();
        // The default is 128 * 1048576 = 134217728 bytes.
        o.maxDownloadBytes = static_cast<std::size_t>(app.settings().getNumber("bundleMaxBytes", 128u << 20));
        // Last-use times outlive the run, so they are wall-clock seconds; the app's own
        // clock moves them on, which lets tests drive them with a manual clock.
        const double wallAtStart =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const double clockAtStart = app.time().realTime;
        AppContext* a = &app;
        // The clock keeps a pointer to the app, so the app must outlive the cache.
        BundleCache cache(o.cacheFolder, [a, wallAtStart, clockAtStart] {
            // With 1000 wall seconds and a clock of 5 at the start, a clock of 65 gives 1060.
            return wallAtStart + (a->time().realTime - clockAtStart);
        });
        slot.loader = std::make_unique<BundleLoader>(app.http(), std::move(cache), o);
        BundleLoader* l = slot.loader.get();
        // The scene source holds a plain pointer to the loader, so the slot must keep that loader
        // for as long as the app may ask for scenes. A scene that no loaded bundle carries gives
        // nullopt.
        app.setSceneSource([l](const std::string& name) -> std::optional<AppContext::SourcedScene> {
            auto b = l->bundleWithScene(name);
            if (!b) return std::nullopt;
            return AppContext::SourcedScene{*b->sceneText(name), b};
        });
    }
    return *slot.loader;
}

}  // namespace platform::bundles
