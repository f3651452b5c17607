// Catalogue, comments, favourites, provinces and the static content, as the
// home feed, lists, product page and AR screens read them.
#include "server_fixture.h"

#include <png.h>

#include <nlohmann/json.hpp>

#include "platform/archive/zip_reader.h"

#include <set>

namespace shop::test {
namespace {

using Catalog = ServerFixture;

// "150,000"-style: groups of three digits after the first one to three.
bool isGroupedAmount(const std::string& s) {
    // The first comma fixes the grid for the rest of the text. Without one, find gives npos, which
    // is greater than 3, so a bare "950" is refused as well.
    auto comma = s.find(',');
    if (comma == 0 || comma > 3) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Separators stand at every fourth place from the first comma. In "1,234,567" the first is
        // at index 1, so the next must be at 5, and every other place must hold a digit.
        bool sep = i >= comma && (i - comma) % 4 == 0;
        if (sep ? s[i] != ',' : !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    // The last group must be complete: "1,234" leaves 4 characters from the comma on and passes,
    // while "1,23" leaves 3 and fails.
    return comma != std::string::npos && (s.size() - comma) % 4 == 0;
}

// The manifest's hash line: "Hash:" and 32 lower-case hex digits, blanks around.
std::string hashOfLine(const std::string& line) {
    auto colon = line.find(':');
    // The word must come before the colon, so a line that mentions it just in its value does not
    // count.
    if (colon == std::string::npos || line.substr(0, colon).find("Hash") == std::string::npos) return "";
    std::string v = line.substr(colon + 1);
    // For a value of blanks alone, find_first_not_of gives npos and the whole text is erased; the
    // length check then returns "". Trimming the carriage return matters because getline leaves it
    // in place on CRLF lines.
    v.erase(0, v.find_first_not_of(" \t\r"));
    v.erase(v.find_last_not_of(" \t\r") + 1);
    return v.size() == 32 && v.find_first_not_of("0123456789abcdef") == std::string::npos ? v : "";
}

// The server hands out absolute URLs under its web root. This checks the prefix, cuts it off and
// requests the remaining path from the local port, so the test needs no name lookup. The result is
// false when no response came, so callers test it before reading the body.
httplib::Result fetch(ShopServer& s, const std::string& url) {
    std::string prefix = s.webRoot();
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client cli("127.0.0.1", s.port());
    return cli.Get(url.substr(prefix.size()).c_str());
}

TEST_F(Catalog, FixedProductsCarryEveryMemberTheProductPageReads) {
    for (const char* id : {"148", "173", "142", "129", "172", "157", "174", "178", "191"}) {
        Json r = call("/product_info", {{"id", id}, {"user_id", ""}});
        ASSERT_EQ(r["status"], "200") << id;
        const Json& d = r["data"];
        EXPECT_EQ(d["id"], id);
        // An empty ar_link is allowed, since it must just be a string. The other members must hold
        // text.
        for (const char* m : {"name", "pro_indentiy_Code", "tedad_ghete", "abad", "pro_type", "jens", "jens_name", "bana",
                              "citys_name", "city", "pro_age", "is_big", "img", "img_gallery", "ar_link"})
            EXPECT_TRUE(d[m].is_string() && (std::string(m) == "ar_link" || !d[m].get<std::string>().empty())) << id << " " << m;
        EXPECT_TRUE(isGroupedAmount(d["price"])) << d["price"];
        // The request carries no customer, so nothing can be marked as a favourite.
        EXPECT_EQ(d["is_fave"], false);
        ASSERT_TRUE(d["img_gallery1"].is_array());
        EXPECT_FALSE(d["img_gallery1"].empty());
        ASSERT_FALSE(d["mortabet1"].empty());
        // Related products need only the few members a small tile shows, each sent as a string,
        // even the flag is_big.
        for (const auto& rel : d["mortabet1"])
            for (const char* m : {"id", "name", "is_big", "img"}) EXPECT_TRUE(rel[m].is_string()) << m;
    }
    EXPECT_EQ(call("/product_info", {{"id", "99999"}, {"user_id", ""}})["status"], "404");
}

TEST_F(Catalog, SeedHasTheDemoShopAndIsIdempotent) {
    EXPECT_GE(queryInt("SELECT COUNT(*) FROM products"), 40);
    EXPECT_GE(queryInt("SELECT COUNT(DISTINCT category_id) FROM products"), 6);
    EXPECT_GT(queryInt("SELECT COUNT(*) FROM comments WHERE reply <> '' AND body LIKE '%<p>%'"), 0);
    // Counted before the restart, so that a second seeding which added rows would show as a
    // difference.
    long long products = queryInt("SELECT COUNT(*) FROM products"), media = queryInt("SELECT COUNT(*) FROM media");
    // Stop explicitly before the replacement is built: the assignment constructs the new server
    // before it destroys the old one, and both would otherwise be running on the same options.
    server_->stop();
    server_ = std::make_unique<ShopServer>(options_);
    ASSERT_TRUE(server_->start());
    // The restarted server uses the same options, so it meets the rows of the first start and must
    // neither add to them nor drop any.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM products"), products);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM media"), media);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM states"), 31);
}

TEST_F(Catalog, HomeListsHonourLimitAndOffset) {
    for (const char* path : {"/popular", "/last_products", "/most_selling"}) {
        Json six = call(path, {{"limit", "6"}, {"offset", ""}, {"user_id", ""}});
        ASSERT_EQ(six["status"], "200") << path;
        EXPECT_EQ(six["data"].size(), 6u);
        // An offset equal to the limit asks for the second page; its first product must differ
        // from that of the first page.
        Json next = call(path, {{"limit", "6"}, {"offset", "6"}, {"user_id", ""}});
        EXPECT_NE(next["data"][0]["id"], six["data"][0]["id"]);
        // Text that is no number is refused with 422, whereas an empty offset was accepted above.
        EXPECT_EQ(call(path, {{"limit", "x"}, {"offset", ""}, {"user_id", ""}})["status"], "422");
    }
    Json slides = call("get_SlideShow", {});
    ASSERT_EQ(slides["status"], "200");
    for (const auto& s : slides["data"]) {
        ASSERT_TRUE(s["img1"].is_array());
        // img1 is an array even for a single picture, and its first entry is the one fetched.
        auto res = fetch(*server_, s["img1"][0]);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // FF D8 are the bytes that open a JPEG file, so this checks the content and not just the
        // status.
        EXPECT_EQ(res->body.substr(0, 2), "\xFF\xD8");
    }
}

TEST_F(Catalog, CategoryAndArListsFilter) {
    // The request also names product 148, yet the count below must equal the whole category, so
    // the id must not narrow the list. The limit of 50 has to stay at or above the size of the
    // category for the two counts to match.
    Json cat = call("/products", {{"type", "3"}, {"limit", "50"}, {"offset", ""}, {"user_id", ""}, {"id", "148"}});
    ASSERT_EQ(cat["status"], "200");
    EXPECT_EQ(static_cast<long long>(cat["data"].size()), queryInt("SELECT COUNT(*) FROM products WHERE category_id = 3"));
    for (const auto& p : cat["data"]) EXPECT_EQ(p["jens_name"], "فلز");
    EXPECT_EQ(call("/products", {{"type", "999"}, {"limit", "50"}, {"offset", ""}, {"user_id", ""}, {"id", ""}})["status"], "404");

    // Type 0 combined with has_ar lists AR products from all categories. The limit is empty, and
    // the count against the database shows that no default cuts the list short.
    Json ar = call("/products", {{"type", "0"}, {"limit", ""}, {"offset", ""}, {"has_ar", "1"}});
    ASSERT_EQ(ar["status"], "200");
    EXPECT_EQ(static_cast<long long>(ar["data"].size()), queryInt("SELECT COUNT(*) FROM products WHERE has_ar = 1"));
    // Every AR link leads to a zip bundle whose manifest line 6 carries its hash.
    const Json& first = ar["data"][0];
    auto bundle = fetch(*server_, first["ar_link"]);
    // A manifest lives at its bundle's own URL with ".manifest" appended.
    auto manifest = fetch(*server_, first["ar_link"].get<std::string>() + ".manifest");
    ASSERT_TRUE(bundle && manifest);
    // These four bytes open a zip's first local file header.
    EXPECT_EQ(bundle->body.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_NE(manifest->body.find("ManifestFileVersion"), std::string::npos);
    std::vector<std::string> lines;
    std::istringstream in(manifest->body);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Guards lines[5], the sixth line counted from zero.
    ASSERT_GT(lines.size(), 5u);
    std::string hash = hashOfLine(lines[5]);
    EXPECT_EQ(hash.size(), 32u) << lines[5];
    EXPECT_NE(hash, std::string(32, '0'));
}

TEST_F(Catalog, SearchMatchesEitherKeyboardsLetters) {
    // A seeded name holds "کاخ" (keheh); searching with Arabic kaf "كاخ" must find it too.
    Json persian = call("/search", {{"txt", "کاخ"}, {"limit", ""}, {"offset", ""}});
    Json arabic = call("/search", {{"txt", "\xD9\x83\xD8\xA7\xD8\xAE"}, {"limit", ""}, {"offset", ""}});
    ASSERT_EQ(persian["status"], "200");
    // The whole result must match, order included, and not merely contain a common hit.
    EXPECT_EQ(arabic["data"], persian["data"]);
    Json yeh = call("/search", {{"txt", "\xD8\xB3\xD8\xB9\xD8\xAF\xD9\x8A"}, {"limit", ""}, {"offset", ""}});  // "سعدي"
    ASSERT_EQ(yeh["status"], "200");
    // The query used the Arabic yeh, but the name comes back with the Persian one: the letters are
    // folded for matching and the shown name keeps its spelling.
    EXPECT_NE(yeh["data"][0]["name"].get<std::string>().find("سعدی"), std::string::npos);
    // An empty search text finds nothing; it does not list the whole catalogue.
    EXPECT_EQ(call("/search", {{"txt", ""}, {"limit", ""}, {"offset", ""}})["status"], "404");
    EXPECT_EQ(call("/search", {{"txt", "zzzz"}, {"limit", ""}, {"offset", ""}})["status"], "404");
}

TEST_F(Catalog, FavouritesArePerCustomer) {
    // Two customers, so that a favourite of one can be shown not to leak into the other's product
    // page or list.
    std::string a = registerCustomer("09121111111", "passone"), b = registerCustomer("09122222222", "passtwo");
    EXPECT_EQ(call("/favourite", {{"user_id", a}, {"product_id", "148"}})["status"], "200");
    EXPECT_EQ(call("/favourite", {{"user_id", a}, {"product_id", "148"}})["status"], "200");  // already one: still "200"
    EXPECT_EQ(call("/favourite", {{"user_id", a}, {"product_id", "99999"}})["status"], "404");
    EXPECT_EQ(call("/product_info", {{"id", "148"}, {"user_id", a}})["data"]["is_fave"], true);
    EXPECT_EQ(call("/product_info", {{"id", "148"}, {"user_id", b}})["data"]["is_fave"], false);
    // The keys here are "user_ID" with capitals and "offset " with a trailing blank, unlike the
    // other calls. They are part of what the server must accept, so don't tidy them.
    Json list = call("/get_favourites", {{"user_ID", a}, {"limit", ""}, {"offset ", ""}});
    ASSERT_EQ(list["status"], "200");
    // Product 148 was added twice above, and the single row shows that the repeat made no
    // duplicate.
    ASSERT_EQ(list["data"].size(), 1u);
    EXPECT_EQ(list["data"][0]["id"], "148");
    EXPECT_EQ(call("/get_favourites", {{"user_ID", b}, {"limit", ""}, {"offset ", ""}})["status"], "404");
    EXPECT_EQ(call("/delete_favourites", {{"user_id", a}, {"product_id", "148"}})["status"], "200");
    EXPECT_EQ(call("/get_favourites", {{"user_ID", a}, {"limit", ""}, {"offset ", ""}})["status"], "404");
}

TEST_F(Catalog, CommentsCarryTheShopsReply) {
    // Kept as the baseline: the later list must be exactly one comment longer.
    Json cm = call("/get_cm", {{"id", "148"}, {"limit", ""}, {"offset", ""}});
    ASSERT_EQ(cm["status"], "200");
    for (const auto& c : cm["data"])
        for (const char* m : {"name", "text", "admin_cm"}) EXPECT_TRUE(c[m].is_string()) << m;
    std::string id = registerCustomer("09121111111", "passone", "نگار");
    // Text made of blanks counts as empty and is refused, so it must not add to the count checked
    // below.
    EXPECT_EQ(call("/set_cm", {{"user_id", id}, {"id", "148"}, {"txt", "   "}})["status"], "422");
    EXPECT_EQ(call("/set_cm", {{"user_id", "0"}, {"id", "148"}, {"txt", "سلام"}})["status"], "403");
    ASSERT_EQ(call("/set_cm", {{"user_id", id}, {"id", "148"}, {"txt", "خیلی زیباست"}})["status"], "200");
    Json after = call("/get_cm", {{"id", "148"}, {"limit", ""}, {"offset", ""}});
    EXPECT_EQ(after["data"].size(), cm["data"].size() + 1);
    // The new comment is expected at index 0, so the list runs newest first.
    EXPECT_EQ(after["data"][0]["text"], "خیلی زیباست");
    EXPECT_EQ(after["data"][0]["name"], "نگار");
    // Without a reply the member is still sent, as an empty string and not as null.
    EXPECT_EQ(after["data"][0]["admin_cm"], "");
}

TEST_F(Catalog, ProvincesAndCities) {
    Json states = call("/get_state", {});
    ASSERT_EQ(states["data"].size(), 31u);
    std::set<std::string> names;
    for (const auto& s : states["data"]) names.insert(s["name"]);
    // The set drops repeats, so 31 entries here mean that all 31 names differ, which the size of
    // the list alone would not show.
    EXPECT_EQ(names.size(), 31u);
    EXPECT_TRUE(names.count("تهران") && names.count("سیستان و بلوچستان"));
    for (const auto& s : states["data"]) {
        // The state_id goes back just as the list gave it, so this also checks that the two calls
        // agree on its form.
        Json cities = call("/get_cities", {{"state_id", s["state_id"]}});
        EXPECT_GE(cities["data"].size(), 2u) << s["name"];
    }
    EXPECT_EQ(call("/get_cities", {{"state_id", "77"}})["status"], "404");
}

// Decodes a PNG header and returns its width, or 0.
unsigned pngWidth(const std::string& bytes) {
    // libpng's simplified API needs the struct zeroed and the version set before the first call,
    // or it refuses to read.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    // Reads the header without decoding pixels. When it fails, libpng has already released its own
    // state, so returning at once leaks nothing.
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return 0;
    unsigned w = img.width;
    // The read is never finished, so the decoder state has to be released by hand.
    png_image_free(&img);
    return w;
}

TEST_F(Catalog, PicturesAreRealAndDistinct) {
    std::set<std::string> seen;
    Json list = call("/popular", {{"limit", "10"}, {"offset", ""}, {"user_id", ""}});
    for (const auto& p : list["data"]) {
        auto jpg = fetch(*server_, p["img"]);
        ASSERT_TRUE(jpg);
        EXPECT_EQ(jpg->get_header_value("Content-Type"), "image/jpeg");
        EXPECT_EQ(jpg->body.substr(0, 3), "\xFF\xD8\xFF");
        // Whole file bodies go into the set; two products sharing one picture would make it
        // smaller than the list and fail the count after the loop.
        seen.insert(jpg->body);
        Json info = call("/product_info", {{"id", p["id"]}, {"user_id", ""}});
        // The second gallery entry is fetched, and it must decode as a PNG 360 pixels wide.
        auto png = fetch(*server_, info["data"]["img_gallery1"][1]);
        ASSERT_TRUE(png);
        EXPECT_EQ(pngWidth(png->body), 360u);
    }
    EXPECT_EQ(seen.size(), list["data"].size());
    httplib::Client cli("127.0.0.1", server_->port());
    for (const char* path : {"/AR/poster/1poster.jpg", "/AR/poster/2poster.jpg", "/AR/poster/1.jpg", "/AR/poster/6.jpg"}) {
        auto r = cli.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
    }
}

TEST_F(Catalog, StaticFolderIsServedWithoutEscapingIt) {
    server_->stop();
    // The served folder sits inside the fixture's directory and secret.txt right beside it, so a
    // single step up from the root would reach that file.
    auto media = dir_ / "media";
    std::filesystem::create_directories(media / "videos");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the server starts.
    std::ofstream(media / "videos" / "2.mp4") << "not really a video";
    std::ofstream(dir_ / "secret.txt") << "outside";
    // The folder must be set before the new server is constructed from these options.
    options_.static_dir = media.string();
    server_ = std::make_unique<ShopServer>(options_);
    ASSERT_TRUE(server_->start());
    httplib::Client cli("127.0.0.1", server_->port());
    auto video = cli.Get("/videos/2.mp4");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->body, "not really a video");
    // The type has to come from the file extension, since the content is plain text.
    EXPECT_EQ(video->get_header_value("Content-Type"), "video/mp4");
    // The paths climb directly, through a subfolder, with encoded dots and with encoded slashes,
    // so decoding after a path check would show up too.
    for (const char* path : {"/../secret.txt", "/videos/../../secret.txt", "/%2e%2e/secret.txt", "/videos/..%2f..%2fsecret.txt"}) {
        auto r = cli.Get(path);
        ASSERT_TRUE(r) << path;
        // Only the body is compared, which leaves the server free to refuse with whatever status
        // it likes.
        EXPECT_NE(r->body, "outside") << path;
    }
}

TEST_F(Catalog, AShopSeededBeforeThePackedBundlesGetsThemAnew) {
    // Gives the body of a 200 reply and "" for anything else. It reads server_ at the time of the
    // call, so it keeps working after the server is replaced below.
    auto served = [&](const std::string& path) {
        auto r = fetch(*server_, server_->webRoot() + path);
        return r && r->status == 200 ? r->body : std::string();
    };
    const std::string before = served("/AR/bundles/product121.bundle");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(served("/AR/bundles/planes.bundle").empty());
    // What an older seed left: no fixed bundles, product bundles of another make.
    server_->stop();
    // The trailing percent sign also removes the matching manifests, so the check for the markers
    // manifest proves that they are written again.
    exec("DELETE FROM media WHERE path LIKE '/AR/bundles/planes.bundle%' OR path LIKE '/AR/bundles/markers.bundle%'");
    exec("UPDATE media SET body = 'old' WHERE path = '/AR/bundles/product121.bundle'");
    server_ = std::make_unique<ShopServer>(options_);
    ASSERT_TRUE(server_->start());
    // Equality with the earlier copy requires packing to be repeatable: the same input must give
    // the same bytes, with nothing such as the current time mixed in.
    EXPECT_EQ(served("/AR/bundles/product121.bundle"), before) << "packed anew, byte for byte";
    EXPECT_FALSE(served("/AR/bundles/planes.bundle").empty());
    EXPECT_FALSE(served("/AR/bundles/markers.bundle.manifest").empty());
}

// A bundle's file by name, or "" when the archive or the file is missing.
std::string fileIn(const std::string& archive, const std::string& name) {
    // The first entry with the name wins. An empty file gives the same "" as a missing one, so
    // callers look for content.
    auto read = platform::archive::readArchive(archive);
    for (const auto& e : read.entries)
        if (e.name == name) return e.data;
    return "";
}

TEST_F(Catalog, TheDemoBundlesCarryTheArScenesAndAnOlderShopIsUpgraded) {
    auto served = [&](const std::string& path) {
        auto r = fetch(*server_, server_->webRoot() + path);
        return r && r->status == 200 ? r->body : std::string();
    };
    // Changes the stored rows while no server is running, then starts a new one, as those changes
    // are meant to be noticed at start. A failed ASSERT inside the lambda leaves just the lambda,
    // and the test itself goes on.
    auto restartAfter = [&](const std::vector<std::string>& changes) {
        server_->stop();
        for (const auto& sql : changes) exec(sql);
        server_ = std::make_unique<ShopServer>(options_);
        ASSERT_TRUE(server_->start());
    };
    // The plane bundle opens the tap-to-place scene first, the indicator style second.
    const std::string planes = served("/AR/bundles/planes.bundle");
    // Parsing without exceptions turns a missing or broken index into a discarded value, which the
    // is_object check then reports.
    auto index = nlohmann::json::parse(fileIn(planes, "bundle.json"), nullptr, false);
    ASSERT_TRUE(index.is_object());
    EXPECT_EQ(index["scenes"], nlohmann::json::array({"scenes/arview.json", "scenes/arindicator.json"}));
    const std::string first = fileIn(planes, "scenes/arview.json");
    // Most of the search texts include their quotes, so a longer name that merely contains one of
    // these words does not match.
    for (const char* part : {"\"view3d\"", "\"ARTracking\"", "\"ARTapPlacer\"", "\"transformmodel\"", "\"size\"",
                             "\"material\"", "\"color\"", "\"hit\"", "\"ScreenshotTaker\"", "\"Sphere\"",
                             "\"Sphereoff\"", "\"web\"", "\"regienFoundation\"", "bundle:audio/narration.ogg"})
        EXPECT_NE(first.find(part), std::string::npos) << part;
    const std::string second = fileIn(planes, "scenes/arindicator.json");
    for (const char* part : {"\"PlacementIndicator\"", "\"ObjectSpawner\""})
        EXPECT_NE(second.find(part), std::string::npos) << part;
    // A binary glTF file starts with these four letters, as an Ogg file does with "OggS" below.
    EXPECT_EQ(fileIn(planes, "models/kit.glb").substr(0, 4), "glTF");
    EXPECT_EQ(fileIn(planes, "audio/narration.ogg").substr(0, 4), "OggS") << "the spoken clip, made at build time";
    EXPECT_NE(fileIn(served("/AR/bundles/product121.bundle"), "scenes/arview.json").find("\"ARTapPlacer\""), std::string::npos);

    // A start over the same content packs nothing again.
    const std::string product = served("/AR/bundles/product121.bundle");
    // The planes bundle is untouched here, so the start must leave the altered product bundle
    // alone. Comparing each product bundle with a fresh one would overwrite the marker.
    restartAfter({"UPDATE media SET body = 'kept' WHERE path = '/AR/bundles/product124.bundle'"});
    EXPECT_TRUE(served("/AR/bundles/product124.bundle") == "kept") << "left as stored";

    // A shop an older build seeded (its plane bundle of other content) gets every bundle anew.
    restartAfter({"UPDATE media SET body = 'flat scene of an older build' WHERE path = '/AR/bundles/planes.bundle'",
                  "UPDATE media SET body = 'old' WHERE path = '/AR/bundles/product121.bundle'"});
    // Comparing inside EXPECT_TRUE keeps the binary bundles out of the failure message, where
    // EXPECT_EQ would print both.
    EXPECT_TRUE(served("/AR/bundles/planes.bundle") == planes) << "packed anew";
    EXPECT_TRUE(served("/AR/bundles/product121.bundle") == product) << "packed anew";
    EXPECT_TRUE(served("/AR/bundles/product124.bundle") != "kept") << "every demo bundle packed anew";
}

}  // namespace
}  // namespace shop::test
