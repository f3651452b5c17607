/*
 * Serves twenty-six pictures and a matching product feed from an HTTP server in this process, then
 * loads the app's "main" scene against it and measures frame times and memory. The constructor
 * fills the picture list, binds a loopback port and gives the listening to one thread; run()
 * builds a new app, steps it frame by frame and collects the figures. The list is complete before
 * that thread starts, so request handlers read it without a lock, while the served count is atomic
 * because handlers raise it as run() reads it. Memory figures cover the server too, since it
 * shares the process.
 */
#include "tests/support/hostile_feed.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/net/reachability.h"
#include "platform/render/app_binding.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"
#include "platform/store/memory_stores.h"
#include "tests/support/picture_files.h"

namespace testing_support {

namespace {

// Returns one kB figure of /proc/self/status in bytes. For "VmRSS:   1234 kB" the prefix is cut
// off, stoull skips the blanks and stops before " kB", and 1234 * 1024 gives 1263616. A field that
// is not found gives 0.
std::size_t statusField(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stoull(line.substr(prefix.size())) * 1024;  // kB
    return 0;
}

// The fixed poster and grid pictures, in the order the hostile files are handed out
// after the eighteen section cards.
const char* const kFixedPictures[] = {"/AR/poster/2poster.jpg", "/AR/poster/1poster.jpg", "/AR/poster/4.jpg",
                                      "/AR/poster/5.jpg",       "/AR/poster/6.jpg",       "/AR/poster/1.jpg",
                                      "/AR/poster/2.jpg",       "/AR/poster/3.jpg"};

// The picture elements of the feed: element 5 of each section card (after the
// container's fixed first element), element 0 of each poster tile and grid card.
std::vector<const platform::Node*> pictureElements(platform::Scene& scene) {
    // Callers must test each entry, because a missing picture element goes in as null.
    std::vector<const platform::Node*> out;
    auto child = [](const platform::Node* n, std::size_t i) { return n ? n->child(i) : nullptr; };
    for (const char* section : {"popular", "mostselling", "lastproduct"}) {
        const platform::Node* cards = scene.findNode(std::string("canvas/content/home/scroll/feed/") + section + "/scroll/cards");
        for (std::size_t k = 1; cards && k < cards->childCount(); ++k) out.push_back(child(cards->child(k), 5));
    }
    const platform::Node* posters = scene.findNode("canvas/content/home/scroll/feed/posters/tiles");
    for (std::size_t t = 0; posters && t < posters->childCount(); ++t) out.push_back(child(posters->child(t), 0));
    const platform::Node* grid = scene.findNode("canvas/content/home/scroll/feed/grid");
    // These six entries are added even when the grid is missing, then all as null.
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c) out.push_back(child(child(grid, r), c) ? child(child(child(grid, r), c), 0) : nullptr);
    return out;
}

}  // namespace

std::size_t residentBytes() { return statusField("VmRSS"); }
std::size_t peakResidentBytes() { return statusField("VmHWM"); }
// Writing 5 makes the kernel set the peak back to the current resident size; the stream is flushed
// as it closes at the end of the function.
void resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct HostileFeed::Impl {
    std::vector<test_pictures::HostilePicture> pictures;
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::atomic<int> served{0};

    void routes() {
        server.Post(R"(/api/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string name = req.matches[1];
            // A request for /api//popular leaves "/popular" in the match, which becomes "popular".
            name.erase(0, name.find_first_not_of('/'));  // the base URL's "/" and the path's
            nlohmann::json reply{{"status", "200"}, {"data", nlohmann::json::array()}};
            // Any name but these three and product_info gets status "200" with an empty list.
            const int section = name == "popular" ? 0 : name == "most_selling" ? 1 : name == "last_products" ? 2 : -1;
            if (section >= 0) {
                for (int k = 0; k < 6; ++k) {
                    // Numbers the cards 0 to 17 across the sections: section 2, card 5 is 17, with
                    // id "117" and picture /pic/17.
                    const int n = section * 6 + k;
                    reply["data"].push_back({{"id", std::to_string(100 + n)}, {"name", "کیت " + std::to_string(n)},
                                             {"price", "1000"}, {"is_fave", false}, {"is_big", k % 2 ? "1" : "0"},
                                             {"img", origin() + "/pic/" + std::to_string(n)}});
                }
            } else if (name == "product_info") {
                reply["data"] = {{"id", "148"}, {"name", "کیت"}, {"price", "1000"}, {"is_fave", false}};
            }
            res.set_content(reply.dump(), "application/json");
        });
        server.Get(R"(/pic/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            servePicture(std::stoi(req.matches[1]), res);
        });
        server.Get(R"(/AR/poster/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // The fixed paths follow the cards in the picture list: index 0 here is picture 18 and
            // index 7 is picture 25.
            for (int i = 0; i < 8; ++i)
                if (req.path == kFixedPictures[i]) return servePicture(18 + i, res);
            res.status = 404;
        });
    }
    void servePicture(int n, httplib::Response& res) {
        if (n < 0 || n >= static_cast<int>(pictures.size())) {
            res.status = 404;
            return;
        }
        // A 404 is not counted. The count goes up before the bytes are sent, so it does not prove
        // that the app has the picture yet.
        ++served;
        res.set_content(pictures[static_cast<std::size_t>(n)].bytes, "application/octet-stream");
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
};

HostileFeed::HostileFeed(bool plain) : impl_(std::make_unique<Impl>()) {
    auto& m = *impl_;
    // Twenty-six copies, because ready() and the end test in run() both count on that number.
    if (plain) m.pictures.assign(26, {"plain-360", test_pictures::makePng(360, 360)});
    else m.pictures = test_pictures::hostilePictures();
    m.routes();
    m.server.set_tcp_nodelay(true);
    // The port has to be set before the thread starts, because origin() builds the cards' picture
    // addresses from it.
    m.port = m.server.bind_to_any_port("127.0.0.1");
    if (m.port > 0) m.thread = std::thread([&m] { m.server.listen_after_bind(); });
}

HostileFeed::~HostileFeed() {
    // stop() makes listen_after_bind return so that the join can finish; the thread uses Impl and
    // must end before impl_ is freed.
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool HostileFeed::ready() const { return impl_->port > 0 && impl_->pictures.size() == 26; }

HostileFeedRun HostileFeed::run(double timeoutSeconds) {
    using clock = std::chrono::steady_clock;
    auto& m = *impl_;
    HostileFeedRun out;
    m.served = 0;
    {
        platform::MemoryCredentialStore credentials;
        platform::MemoryPrefStore prefs{credentials};
        platform::CurlTransport transport;
        auto network = platform::makeReachability("on");
        platform::Settings settings{shop::defaultSettings()};
        settings.set("serverUrl", m.origin() + "/api/");
        settings.set("webHost", m.origin() + "/");
        prefs.setString("url", m.origin() + "/api/");
        platform::SteadyClock steady;
        platform::BehaviourRegistry registry;
        shop::registerAllBehaviours(registry);
        platform::render::Renderer renderer{540, 960};
        platform::render::InputRouter router;
        // Declared after the objects it is given, so it is destroyed before them.
        platform::AppContext app(platform::Services{prefs, transport, *network, settings, steady}, registry,
                                 SHOP_SOURCE_ASSETS);
        platform::render::attachToApp(app, router, renderer);

        out.rssBeforeBytes = residentBytes();
        // Reset once the app is built and before it loads, so the peak leaves out the memory spent
        // on making the pictures.
        resetPeakResident();
        const auto start = clock::now();
        if (!app.scenes().loadNow("main")) return out;
        int settled = 0;
        while (std::chrono::duration<double>(clock::now() - start).count() < timeoutSeconds) {
            const auto t0 = clock::now();
            app.frame();
            const double took = std::chrono::duration<double>(clock::now() - t0).count();
            if (took > out.longestFrameSeconds) {
                out.longestFrameSeconds = took;
                out.longestFrameIndex = out.frames;
            }
            if (out.frames > 0) out.longestLaterFrameSeconds = std::max(out.longestLaterFrameSeconds, took);
            ++out.frames;
            const bool allAsked = m.served.load() >= 26;
            // Counts frames in a row with everything served and nothing pending; one busy frame
            // puts it back to 0. The loop ends at the 31st such frame, which gives pictures that
            // were served but not yet taken in time to show up as pending.
            settled = allAsked && app.pictures().pending() == 0 ? settled + 1 : 0;
            if (settled > 30) {
                out.loaded = true;
                break;
            }
            // Outside the timed part of the frame, but included in out.seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        out.seconds = std::chrono::duration<double>(clock::now() - start).count();
        out.peakRssBytes = peakResidentBytes();
        out.picturesServed = m.served.load();
        if (app.scene())
            for (const platform::Node* n : pictureElements(*app.scene())) {
                const auto* img = n ? n->get<platform::Image>() : nullptr;
                // A place without a picture, such as one whose file was refused, is left out of
                // picturesShown.
                if (!img || !img->picture) continue;
                ++out.picturesShown;
                out.largestSide = std::max({out.largestSide, img->picture->width, img->picture->height});
            }
    }
    return out;
}

}  // namespace testing_support
