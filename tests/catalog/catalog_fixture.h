#pragma once
// "main" with the scripted shop: record builders, and picture downloads answered with a
// real PNG made in the test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/getproduct.h"
#include "catalog/image.h"
#include "catalog/productinfo.h"
#include "catalog/search.h"
#include "platform/scene/ui.h"
#include "tests/support/picture_files.h"
#include "tests/support/app_fixture.h"

namespace catalog_test {
using namespace test_pictures;

using nlohmann::json;

inline json record(const std::string& id, bool fave = false, const std::string& isBig = "0") {
    return {{"id", id},         {"name", "کیت " + id},
            {"price", "120,000"}, {"img", "https://pics.test/" + id + ".png"},
            {"img_gallery", "https://pics.test/g" + id + ".png"},
            {"is_fave", fave},  {"is_big", isBig}};
}
inline std::string listReply(const std::vector<json>& records, const std::string& status = "200") {
    return json{{"status", status}, {"data", records}}.dump();
}
inline std::string oneReply(const json& rec, const std::string& status = "200") {
    return json{{"status", status}, {"data", rec}}.dump();
}
inline std::vector<json> records(int n, bool fave = false) {
    std::vector<json> out;
    for (int i = 0; i < n; ++i) out.push_back(record(std::to_string(100 + i), fave));
    return out;
}

struct CatalogTest : ::testing::Test {
    testing_support::AppFixture f;
    std::string png = makePng(12, 12);

    void SetUp() override {
        f.prefs.setString("url", "https://shop.test/api/");
        f.prefs.setString("login", "true");
        f.prefs.setString("userid", "7");
        f.settings.set("webHost", "https://web.test/");
    }
    // Every picture download answers at once with the PNG.
    void picturesServed() {
        f.transport.onPath(".png", 200, png);
        f.transport.onPath(".jpg", 200, png);
    }
    // A quiet home feed: every home request answered with an empty list.
    void quietHome() {
        for (const char* p : {"/popular", "/most_selling", "/last_products", "get_SlideShow", "/product_info"})
            f.transport.onPath(p, 200, listReply({}));
    }
    void openMain() { ASSERT_TRUE(f.open("main")) << f.app->scenes().lastError(); }
    // "main" with a quiet home feed, its requests answered, the rules cleared for the test's
    // own, and "productinformationtxt" = `product`.
    void openQuietMain(const std::string& product) {
        quietHome();
        openMain();
        f.frames(3);
        f.transport.clearRules();
        f.prefs.setString("productinformationtxt", product);
    }

    // Pending picture downloads of pics.test, by file name ("100.png"), sorted.
    std::vector<std::string> picturesInFlight() {
        std::vector<std::string> names;
        for (auto id : f.transport.pending()) {
            const std::string url = f.transport.request(id).url;
            if (url.starts_with("https://pics.test/")) names.push_back(url.substr(18));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void answerPicture(const std::string& name, long status, const std::string& body) {
        for (auto id : f.transport.pending())
            if (f.transport.request(id).url == "https://pics.test/" + name) {
                f.transport.reply(id, status, body);
                return;
            }
        ADD_FAILURE() << "no pending download of " << name;
    }
    // The width of the picture an element shows; 0 when it shows none.
    static int widthOf(platform::Node* element) {
        auto* img = element ? element->get<platform::Image>() : nullptr;
        return img && img->picture ? img->picture->width : 0;
    }

    template <class T>
    T& controller() {
        auto* c = f.node("script")->get<T>();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    std::string text(platform::Node* n) const {
        if (!n) return "<no node>";
        auto* t = n->getInChildren<platform::Text>();
        return t ? t->text : "<no text>";
    }
    static void tap(platform::Node* n) {
        ASSERT_NE(n, nullptr);
        n->get<platform::Button>()->tap();
    }
    std::size_t sent(const std::string& path) const { return f.transport.requestsTo(path).size(); }
    // Answers the oldest pending request whose path ends with `path`.
    void answer(const std::string& path, const std::string& body) {
        for (auto id : f.transport.pending())
            if (f.transport.request(id).path().ends_with(path)) {
                f.transport.reply(id, 200, body);
                return;
            }
        ADD_FAILURE() << "no pending request to " << path;
    }
};

}  // namespace catalog_test
