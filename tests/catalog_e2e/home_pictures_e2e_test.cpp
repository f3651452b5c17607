// The home feed against the reference shop on loopback, in this process as the app embeds
// it: real HTTP, the decoder's worker threads and the run loop. Every one of the thirty
// pictures (slides, posters, three sections of six, the grid of six) must end up in the
// card its record or slot names. Which file a card shows is found by matching its pixels
// against every picture file of the feed, decoded afresh at the card's picture size.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "catalog/image.h"
#include "platform/loop/frame_loop.h"
#include "platform/pictures/decode.h"
#include "platform/scene/ui.h"
#include "platform/widgets/carousel.h"
#include "shop_server.h"
#include "tests/support/home_feed_client.h"

using nlohmann::json;

namespace {

constexpr const char* kApiKey = "home-pictures-e2e-key-0000000000000000000000000";

std::string formOf(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body = "content_type=application%2Fx-www-form-urlencoded&Api=" + std::string(kApiKey);
    for (const auto& [k, v] : fields) body += "&" + k + "=" + v;
    return body;
}

struct HomePicturesEndToEnd : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("home-pictures-e2e-" + std::to_string(::getpid()));
    std::unique_ptr<shop::ShopServer> server;
    std::map<std::string, std::string> files;  // url -> bytes, every picture of the feed

    void SetUp() override {
        server = testing_support::startSeededShop(dir, kApiKey);
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        if (server) server->stop();
        std::filesystem::remove_all(dir);
    }
    std::string root() const { return server->webRoot(); }

    // The shop's answer, asked for directly, not through the app.
    json list(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        httplib::Client cli("127.0.0.1", server->port());
        auto r = cli.Post(("/api/" + path).c_str(), formOf(fields), "application/x-www-form-urlencoded");
        EXPECT_TRUE(r && r->status == 200) << path;
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    void keep(const std::string& url) {
        if (files.count(url)) return;
        httplib::Client cli("127.0.0.1", server->port());
        const std::string path = url.substr(url.find('/', url.find("//") + 2));
        auto r = cli.Get(path.c_str());
        ASSERT_TRUE(r && r->status == 200) << url;
        files[url] = r->body;
    }

    // The feed file whose picture, decoded at the shown size, is nearest to what shows.
    std::string showing(const platform::Node* element) {
        auto* img = element ? element->get<platform::Image>() : nullptr;
        if (!img || !img->picture) return "<no picture>";
        const platform::Picture& shown = *img->picture;
        std::string best = "<nothing alike>";
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const auto& [url, bytes] : files) {
            platform::pictures::DecodeOptions o;
            o.shown = {shown.width, shown.height};
            auto d = platform::pictures::decode(bytes, o);
            if (!d || d.picture->width != shown.width || d.picture->height != shown.height) continue;
            double sum = 0;
            for (std::size_t i = 0; i < shown.pixels.size(); ++i)
                for (int c = 0; c < 32; c += 8)
                    sum += std::abs(int((shown.pixels[i] >> c) & 0xff) - int((d.picture->pixels[i] >> c) & 0xff));
            const double distance = sum / (4.0 * static_cast<double>(shown.pixels.size()));
            if (distance < bestDistance) bestDistance = distance, best = url;
        }
        return bestDistance < 4 ? best : "<nothing alike>";
    }
    // Two addresses may serve the very same file (a grid slot and its product).
    ::testing::AssertionResult shows(const platform::Node* element, const std::string& url) {
        const std::string got = showing(element);
        if (files.count(got) && files[got] == files[url]) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows " << got << " in place of " << url;
    }
};

TEST_F(HomePicturesEndToEnd, EveryHomePictureLandsInItsOwnCard) {
    // What each place must show, from the shop's own lists and the fixed paths.
    std::vector<std::pair<std::string, std::string>> sectionFields{{"limit", "6"}, {"offset", ""}, {"user_id", ""}};
    std::map<std::string, std::vector<std::string>> sections;
    for (const char* path : {"popular", "most_selling", "last_products"}) {
        const json l = list(path, sectionFields);
        ASSERT_EQ(l["data"].size(), 6u) << path;
        for (const auto& r : l["data"]) {
            sections[path].push_back(r["img"]);
            keep(r["img"]);
        }
    }
    std::vector<std::string> slides;
    const json slideList = list("get_SlideShow", {});
    for (const auto& r : slideList["data"]) {
        slides.push_back(r["img1"][0]);
        keep(r["img1"][0]);
    }
    ASSERT_EQ(slides.size(), 4u) << slideList.dump();
    const std::string posters[] = {root() + "/AR/poster/2poster.jpg", root() + "/AR/poster/1poster.jpg"};
    const std::string grid[2][3] = {{root() + "/AR/poster/4.jpg", root() + "/AR/poster/5.jpg", root() + "/AR/poster/6.jpg"},
                                    {root() + "/AR/poster/1.jpg", root() + "/AR/poster/2.jpg", root() + "/AR/poster/3.jpg"}};
    for (const auto& p : posters) keep(p);
    for (const auto& row : grid)
        for (const auto& p : row) keep(p);

    testing_support::HomeFeedClient client(root(), kApiKey);
    ASSERT_TRUE(client.app->scenes().loadNow("main"));
    const shop::imageFields& f = client.home();
    platform::FrameLoop loop(*client.app);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!testing_support::homeFeedComplete(f))
        ASSERT_TRUE(loop.turn(deadline)) << "the home feed did not fill in 60 s";

    auto* carousel = f.slideshow->get<platform::widgets::Carousel>();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(shows(carousel->content()->child(static_cast<std::size_t>(i))->child(0), slides[i])) << "slide " << i;
    for (std::size_t k = 0; k < 2; ++k) EXPECT_TRUE(shows(f.postercontainer->child(k)->child(0), posters[k])) << "poster " << k;
    const std::pair<const char*, platform::Node*> lists[] = {
        {"popular", f.popularcontianer}, {"most_selling", f.mostsellingcontianer}, {"last_products", f.lastproductcontianer}};
    for (const auto& [path, container] : lists)
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_TRUE(shows(container->child(k + 1)->child(5), sections[path][k])) << path << " card " << k;
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_TRUE(shows(f.threeghalebcontianer1->child(r)->child(c)->child(0), grid[r][c])) << "grid " << r << "," << c;
}

}  // namespace
