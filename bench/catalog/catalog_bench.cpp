// The home feed against the reference shop on loopback, in this process (with the
// request workers the app gives its embedded shop) and as a separate process: from "main" opened to the last home picture on
// screen, as the run loop paces frames, directly and with 20 ms added to every reply; and
// one picture's download and decode. With pictures kept between runs: the feed of a
// first start (nothing kept) and of a later one (every picture on disk, past its max-age,
// so each is asked about and answered 304), through a proxy that adds the validators.
//
// Each feed row also reports the network's own critical path for the same shop and
// delay: every chain of the feed (the slides, each section, each grid card: a request,
// then its pictures; a poster: its picture) timed piece by piece on its own, each piece
// on a fresh connection as the feed opens them, a picture counted as its download plus
// its decode at the size it is shown at. The chain's time is its request plus its
// slowest picture (the pictures of a chain may overlap, the request may not), and the
// critical path the longest chain. "ratio" is the feed's time over that. "decode_sum_ms"
// is the decodes of all the feed's pictures one after another, the work the decode
// workers share. "serial_ms" is the path with the decodes not overlapped: the longest
// chain of a request and a picture's download, then every picture's decode one after
// another; "serial_ratio" is the feed's time over that. The two bound the feed from
// both sides: a machine with a core for every picture could come near "critical_ms",
// one decoding on a single thread could not beat "serial_ms".
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/embedded_shop.h"
#include "bench/catalog/delay_proxy.h"
#include "bench/shop_process.h"
#include "catalog/image.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "platform/loop/app_context.h"
#include "platform/loop/frame_loop.h"
#include "platform/net/curl_transport.h"
#include "platform/pictures/decode.h"
#include "seed/picture.h"
#include "shop_server.h"
#include "tests/support/home_feed_client.h"

namespace {

constexpr const char* kApiKey = "benchkey-catalog0-bench-000000-000000000000000";

// One seeded shop for the whole run.
shop::ShopServer& server() {
    static std::unique_ptr<shop::ShopServer> s = [] {
        // As many request workers as the app gives its embedded shop.
        auto srv = testing_support::startSeededShop(
            std::filesystem::temp_directory_path() / ("bench-catalog-" + std::to_string(::getpid())), kApiKey,
            shop::kEmbeddedShopThreads);
        if (!srv) std::abort();
        return srv;
    }();
    return *s;
}

// The reference shop as its own process, seeded once for the run.
bench_support::ShopProcess& external() {
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("bench-catalog-external-" + std::to_string(::getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    static bench_support::ShopProcess shop(dir, kApiKey);
    return shop;
}

using Clock = std::chrono::steady_clock;

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One transfer on a fresh transport, waited for as the run loop waits (on curl's sockets).
platform::HttpResult fetchAlone(platform::HttpRequest r, double& ms) {
    platform::CurlTransport transport;
    const auto t0 = Clock::now();
    transport.start(std::move(r));
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> done;
    std::vector<platform::WaitFd> none;
    while (done.empty()) {
        transport.wait(none, std::chrono::milliseconds(100));
        transport.poll();
        done = transport.takeFinished();
    }
    ms = msSince(t0);
    return std::move(done.front().second);
}

platform::HttpRequest apiRequest(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields) {
    platform::HttpRequest r;
    r.method = platform::HttpRequest::Method::Post;
    r.url = url;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = "content_type=application%2Fx-www-form-urlencoded&Api=" + std::string(kApiKey);
    for (const auto& [k, v] : fields) r.body += "&" + k + "=" + v;
    return r;
}

double pictureAlone(const std::string& url, platform::pictures::Size shown, double* decodeMs = nullptr) {
    double ms = 0;
    auto result = fetchAlone(shop::pictureRequest(url), ms);
    const auto t0 = Clock::now();
    platform::pictures::DecodeOptions o;
    o.shown = shown;
    benchmark::DoNotOptimize(platform::pictures::decode(result.body, o));
    const double decoded = msSince(t0);
    if (decodeMs) *decodeMs = decoded;
    return ms + decoded;
}

struct CriticalPath {
    double ms = 0;                // the longest chain
    double longestRequestMs = 0;  // of the dependent requests
    double slowestPictureMs = 0;  // download and decode
    double decodeSumMs = 0;       // every picture's decode, one after another
    double downloadChainMs = 0;   // the longest request and picture download, no decode
};

// `root` is where the feed goes (the proxy when there is one); `f` the feed's nodes,
// for the sizes its pictures are shown at.
CriticalPath criticalPath(const std::string& root, const shop::imageFields& f) {
    using nlohmann::json;
    CriticalPath cp;
    auto chain = [&](double requestMs, const std::vector<std::pair<std::string, platform::pictures::Size>>& pictures) {
        double slowest = 0, slowestDownload = 0;
        for (const auto& [url, shown] : pictures) {
            double d = 0;
            const double p = pictureAlone(url, shown, &d);
            slowest = std::max(slowest, p);
            slowestDownload = std::max(slowestDownload, p - d);
            cp.decodeSumMs += d;
        }
        cp.downloadChainMs = std::max(cp.downloadChainMs, requestMs + slowestDownload);
        cp.longestRequestMs = std::max(cp.longestRequestMs, requestMs);
        cp.slowestPictureMs = std::max(cp.slowestPictureMs, slowest);
        cp.ms = std::max(cp.ms, requestMs + slowest);
    };
    const std::string api = root + "/api/";
    double ms = 0;
    // The slides.
    auto slides = json::parse(fetchAlone(apiRequest(api + "get_SlideShow", {}), ms).body, nullptr, false);
    std::vector<std::pair<std::string, platform::pictures::Size>> pics;
    for (const auto& r : slides["data"]) pics.emplace_back(r["img1"][0].get<std::string>(), shop::shownSize(f.slideshow));
    chain(ms, pics);
    // The three sections.
    for (const char* path : {"/popular", "/most_selling", "/last_products"}) {
        auto list = json::parse(
            fetchAlone(apiRequest(api + path, {{"limit", "6"}, {"offset", ""}, {"user_id", ""}}), ms).body, nullptr, false);
        pics.clear();
        for (const auto& r : list["data"])
            pics.emplace_back(r["img"].get<std::string>(), shop::shownSize(shop::card::pictureSize(r["is_big"].get<std::string>())));
        chain(ms, pics);
    }
    // The posters: a picture each, no request before it.
    for (std::size_t k = 0; k < 2; ++k)
        chain(0, {{root + (k == 0 ? "/AR/poster/2poster.jpg" : "/AR/poster/1poster.jpg"),
                   shop::shownSize(f.postercontainer->child(k))}});
    // The grid: its product, then its fixed picture.
    const char* ids[] = {"148", "173", "142", "129", "172", "157"};
    const char* files[] = {"4", "5", "6", "1", "2", "3"};
    for (int k = 0; k < 6; ++k) {
        fetchAlone(apiRequest(api + "/product_info", {{"id", ids[k]}, {"user_id", ""}}), ms);
        platform::Node* card = f.threeghalebcontianer1->child(static_cast<std::size_t>(k / 3))->child(static_cast<std::size_t>(k % 3));
        chain(ms, {{root + "/AR/poster/" + files[k] + ".jpg", shop::shownSize(card->child(0))}});
    }
    return cp;
}

void homeFeed(benchmark::State& state, std::chrono::milliseconds delay, bool separate) {
    spdlog::set_level(spdlog::level::warn);
    const std::string root = separate ? external().root() : server().webRoot();
    if (root.empty()) {
        state.SkipWithError("the shop did not start");
        return;
    }
    std::optional<bench_catalog::DelayProxy> proxy;
    if (delay.count() > 0) {
        proxy.emplace(root, delay);
        if (!proxy->start()) {
            state.SkipWithError("proxy did not start");
            return;
        }
    }
    const std::string via = proxy ? proxy->root() : root;
    long frames = 0;
    double loadMs = 0;
    std::vector<double> feedMs;
    std::vector<double> mainCpuMs;  // the loop thread's own CPU over each feed
    std::optional<CriticalPath> critical;
    for (auto _ : state) {
        testing_support::HomeFeedClient client(via, kApiKey);
        const auto opening = Clock::now();
        if (!client.app->scenes().loadNow("main")) {
            state.SkipWithError("main did not load");
            return;
        }
        loadMs += msSince(opening);
        const shop::imageFields& home = client.home();
        platform::FrameLoop loop(*client.app);
        // From "main" opened: its controllers start in the loop's first frame.
        const auto opened = Clock::now();
        const auto deadline = opened + std::chrono::seconds(20);
        // The picture that completes the feed lands in a completion step between frames.
        // FEED_TRACE set: each loop turn on standard error (time since opened, the turn's
        // length and main-thread CPU, the loop's transfers in flight (picture files go over
        // the decoder's own), pictures not yet collected).
        const bool traced = std::getenv("FEED_TRACE") != nullptr;
        std::string trace;
        double cpuMs = 0;
        while (!testing_support::homeFeedComplete(home)) {
            const auto t0 = Clock::now();
            timespec c0{}, c1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
            if (!loop.turn(deadline)) {
                state.SkipWithError("home feed incomplete after 20 s");
                return;
            }
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
            const double turnCpuMs = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
            cpuMs += turnCpuMs;
            if (traced)
                trace += fmt::format("{:7.2f} {:5.2f} cpu {:5.2f} net {:2} dec {:2}\n", msSince(opened), msSince(t0),
                                     turnCpuMs, client.transport.inFlight(), client.app->pictures().pending());
        }
        if (!trace.empty()) std::fprintf(stderr, "%s---\n", trace.c_str());
        const double ms = msSince(opened);
        state.SetIterationTime(ms / 1000);
        feedMs.push_back(ms);
        mainCpuMs.push_back(cpuMs);
        frames += static_cast<long>(loop.frames());
        if (!critical) {
            // Three times, the median by its length: one pass is as noisy as one feed.
            std::vector<CriticalPath> passes;
            for (int k = 0; k < 3; ++k) passes.push_back(criticalPath(via, home));
            std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a.ms < b.ms; });
            critical = passes[1];
        }
    }
    const double median = medianOf(feedMs);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["load_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
    state.counters["median_ms"] = median;
    state.counters["main_cpu_ms"] = medianOf(mainCpuMs);
    if (critical) {
        state.counters["critical_ms"] = critical->ms;
        state.counters["request_ms"] = critical->longestRequestMs;
        state.counters["picture_ms"] = critical->slowestPictureMs;
        state.counters["ratio"] = critical->ms > 0 ? median / critical->ms : 0;
        state.counters["decode_sum_ms"] = critical->decodeSumMs;
        const double serial = critical->downloadChainMs + critical->decodeSumMs;
        state.counters["serial_ms"] = serial;
        state.counters["serial_ratio"] = serial > 0 ? median / serial : 0;
    }
}

void BM_HomeFeedToLastPicture(benchmark::State& state) { homeFeed(state, std::chrono::milliseconds(0), false); }
void BM_HomeFeedToLastPicture_Reply20ms(benchmark::State& state) {
    homeFeed(state, std::chrono::milliseconds(20), false);
}
void BM_HomeFeedToLastPicture_ExternalShop(benchmark::State& state) {
    homeFeed(state, std::chrono::milliseconds(0), true);
}
void BM_HomeFeedToLastPicture_ExternalShop_Reply20ms(benchmark::State& state) {
    homeFeed(state, std::chrono::milliseconds(20), true);
}

// One product picture: the GET over loopback and its decode.
void BM_PictureDownloadAndDecode(benchmark::State& state) {
    const std::string url = server().webRoot() + "/pictures/products/130/1.jpg";
    platform::CurlTransport transport;
    std::size_t bytes = 0;
    for (auto _ : state) {
        platform::HttpRequest r;
        r.url = url;
        transport.start(r);
        std::vector<std::pair<platform::TransferId, platform::HttpResult>> done;
        while (done.empty()) {
            transport.poll();
            done = transport.takeFinished();
        }
        auto picture = platform::pictures::decode(done.front().second.body);
        if (!picture) {
            state.SkipWithError(picture.error.c_str());
            return;
        }
        bytes += done.front().second.body.size();
        benchmark::DoNotOptimize(picture.picture);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The decode alone, for the same file.
void BM_PictureDecodeOnly(benchmark::State& state) {
    const std::string url = server().webRoot() + "/pictures/products/130/" + (state.range(0) ? "2.png" : "1.jpg");
    platform::CurlTransport transport;
    platform::HttpRequest r;
    r.url = url;
    transport.start(r);
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> done;
    while (done.empty()) {
        transport.poll();
        done = transport.takeFinished();
    }
    const std::string file = done.front().second.body;
    for (auto _ : state) benchmark::DoNotOptimize(platform::pictures::decode(file));
    state.SetLabel(state.range(0) ? "PNG 360x360" : "JPEG 360x360");
}

// The feed with the pictures kept in a cache folder, through a proxy that gives every
// file an ETag and max-age 0. Cold: the folder emptied before each run. Warm: filled by
// one run before the timed ones, so every picture is shown from disk and asked about.
// "picture_bytes" is the file bytes the proxy sent per run, "not_modified" its 304s;
// "after_lists_ms" the time from the last list reply leaving the proxy to the frame that
// shows the feed's last picture, "frames_after_lists" the frames drawn in between.
constexpr int kFeedPictures = 30;  // the slides, the posters, three sections of six and the grid

void homeFeedCached(benchmark::State& state, bool warm) {
    spdlog::set_level(spdlog::level::warn);
    const std::string root = server().webRoot();
    bench_catalog::DelayProxy proxy(root, std::chrono::milliseconds(0));
    proxy.sendValidators(std::getenv("FEED_MAX_AGE") ? std::atoi(std::getenv("FEED_MAX_AGE")) : 0);
    if (root.empty() || !proxy.start()) {
        state.SkipWithError("the shop or the proxy did not start");
        return;
    }
    const auto cache = std::filesystem::temp_directory_path() / ("bench-feed-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(cache);
    auto run = [&](std::vector<double>* afterLists, long* framesAfter) {
        testing_support::HomeFeedClient client(proxy.root(), kApiKey, cache.string());
        if (!client.app->scenes().loadNow("main")) return -1.0;
        const shop::imageFields& home = client.home();
        platform::FrameLoop loop(*client.app);
        const auto opened = Clock::now();
        const auto deadline = opened + std::chrono::seconds(20);
        std::vector<std::pair<Clock::time_point, std::size_t>> turns;  // when each turn began, frames before it
        while (!testing_support::homeFeedComplete(home)) {
            turns.emplace_back(Clock::now(), loop.frames());
            if (!loop.turn(deadline)) return -1.0;
        }
        const double ms = msSince(opened);
        const auto lastList = proxy.lastPostReply();
        if (afterLists) afterLists->push_back(std::chrono::duration<double, std::milli>(Clock::now() - lastList).count());
        if (framesAfter) {
            std::size_t before = loop.frames();
            for (const auto& [t, frames] : turns)
                if (t >= lastList) {
                    before = frames;
                    break;
                }
            *framesAfter += static_cast<long>(loop.frames() - before);
        }
        // The kept files are asked about once the feed is in; outside the timed part, the
        // run waits for those answers (or 2 s), so the next run finds them confirmed.
        const auto asked = Clock::now() + std::chrono::seconds(2);
        while (warm && proxy.notModified() < kFeedPictures && Clock::now() < asked) loop.turn(Clock::now() + std::chrono::milliseconds(5));
        return ms;
    };
    if (warm && run(nullptr, nullptr) < 0) {
        state.SkipWithError("the priming run did not complete");
        return;
    }
    std::vector<double> feedMs, afterLists;
    long bytes = 0, notModified = 0, framesAfter = 0;
    for (auto _ : state) {
        if (!warm) std::filesystem::remove_all(cache);
        proxy.resetCounts();
        const double ms = run(&afterLists, &framesAfter);
        if (ms < 0) {
            state.SkipWithError("home feed incomplete after 20 s");
            return;
        }
        state.SetIterationTime(ms / 1000);
        feedMs.push_back(ms);
        bytes += proxy.getBytes();
        notModified += proxy.notModified();
    }
    std::filesystem::remove_all(cache);
    state.counters["median_ms"] = medianOf(feedMs);
    state.counters["picture_bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["not_modified"] = benchmark::Counter(static_cast<double>(notModified), benchmark::Counter::kAvgIterations);
    state.counters["after_lists_ms"] = medianOf(afterLists);
    state.counters["frames_after_lists"] =
        benchmark::Counter(static_cast<double>(framesAfter), benchmark::Counter::kAvgIterations);
}
void BM_HomeFeedCachedCold(benchmark::State& state) { homeFeedCached(state, false); }
void BM_HomeFeedCachedWarm(benchmark::State& state) { homeFeedCached(state, true); }

// The home cards' two picture shapes as the demo shop makes them, decoded at the size
// the cards show them at: a square 360 x 360 file shown at 360 x 360 and a wide
// 600 x 300 one shown at 376 x 188.
void BM_CardPictureDecode(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    const std::string file = shop::seed::encodeJpeg(wide ? shop::seed::drawLandmark(600, 300, 130)
                                                        : shop::seed::drawLandmark(360, 360, 130));
    platform::pictures::DecodeOptions o;
    o.shown = shop::shownSize(shop::card::pictureSize(wide ? "1" : "0"));
    for (auto _ : state) benchmark::DoNotOptimize(platform::pictures::decode(file, o));
    state.SetLabel(wide ? "600x300 shown 376x188" : "360x360 shown 360x360");
}

}  // namespace

BENCHMARK(BM_HomeFeedToLastPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HomeFeedToLastPicture_Reply20ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_HomeFeedToLastPicture_ExternalShop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HomeFeedToLastPicture_ExternalShop_Reply20ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_HomeFeedCachedCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HomeFeedCachedWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PictureDownloadAndDecode)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PictureDecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardPictureDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
