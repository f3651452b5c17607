// Each AR product of the demo shop carries a kit of the size its page states, and the
// model stretcher behind it leaves alone what it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "api/catalog.h"
#include "db/database.h"
#include "db/schema.h"
#include "platform/archive/zip_reader.h"
#include "platform/gfx/model_data.h"
#include "seed/embedded_media.h"
#include "seed/model_resize.h"
#include "seed/seed.h"

namespace {

// "۴۰×۳۰×۱۵ سانتی‌متر" as the product page shows it: width, depth, height in centimetres.
std::vector<long> pageCentimetres(const std::string& text) {
    // Each Persian digit takes two bytes in UTF-8, so the keys are strings compared at a byte
    // offset, not single chars. ASCII digits are not in the table and count as separators.
    static const std::map<std::string, char> digits = {{"۰", '0'}, {"۱", '1'}, {"۲", '2'}, {"۳", '3'}, {"۴", '4'},
                                                        {"۵", '5'}, {"۶", '6'}, {"۷", '7'}, {"۸", '8'}, {"۹", '9'}};
    std::vector<long> out;
    std::string number;
    for (std::size_t i = 0; i < text.size();) {
        bool digit = false;
        for (auto& [fa, ascii] : digits)
            if (text.compare(i, fa.size(), fa) == 0) {
                number += ascii;
                i += fa.size();
                digit = true;
                break;
            }
        if (digit) continue;
        // A separator ends the number. The sign × is two bytes: the first pushes 40 from "۴۰×",
        // the second finds number empty and pushes nothing. That check also keeps std::stol from
        // throwing on an empty string.
        if (!number.empty()) out.push_back(std::stol(number)), number.clear();
        ++i;
    }
    // Text that ends in a digit has no separator after it, so the last number is stored here.
    if (!number.empty()) out.push_back(std::stol(number));
    return out;
}

// Gives null when the archive has no entry of that name. The loader's error text is dropped, so
// callers can only test the pointer.
std::shared_ptr<const platform::gfx::ModelData> kitOf(const std::string& archive) {
    auto read = platform::archive::readArchive(archive);
    for (auto& e : read.entries)
        if (e.name == "models/kit.glb") {
            std::string error;
            return platform::gfx::loadModelFromMemory({e.data.begin(), e.data.end()}, e.name, error);
        }
    return nullptr;
}

}  // namespace

TEST(ProductKit, EveryArProductsKitHasTheSizeItsPageStates) {
    // The process id keeps test runs going on at the same time out of each other's database.
    auto dir = std::filesystem::temp_directory_path() / ("product_kit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The connection and its statements live in this inner block, so they are gone before the
        // directory is deleted below.
        auto conn = shop::db::open((dir / "shop.db").string());
        shop::db::migrate(*conn);
        shop::seed::seedIfEmpty(*conn);
        auto q = conn->prepare("SELECT id, dimensions FROM products WHERE has_ar = 1");
        int products = 0;
        std::set<std::vector<long>> sizes;
        while (q.step()) {
            const auto id = q.integer(0);
            const auto cm = pageCentimetres(q.text(1));
            // Must stop the test here, since cm[0] to cm[2] are read below without another check.
            ASSERT_EQ(cm.size(), 3u) << q.text(1);
            auto media = conn->prepare("SELECT body FROM media WHERE path = ?");
            media.bind(1, shop::api::bundlePath(id));
            ASSERT_TRUE(media.step()) << id;
            auto kit = kitOf(media.text(0));
            ASSERT_NE(kit, nullptr) << id;
            // The page lists width, depth, height in centimetres, while the model is in metres
            // with y upwards. So "۴۰×۳۰×۱۵" must give x 0.40, z 0.30 and y 0.15: the second number
            // goes with z, the third with y.
            const glm::vec3 size = kit->boundsMax - kit->boundsMin;
            EXPECT_NEAR(size.x, float(cm[0]) / 100, 1e-4f) << id << " width, " << q.text(1);
            EXPECT_NEAR(size.z, float(cm[1]) / 100, 1e-4f) << id << " depth, " << q.text(1);
            EXPECT_NEAR(size.y, float(cm[2]) / 100, 1e-4f) << id << " height, " << q.text(1);
            EXPECT_NEAR(kit->boundsMin.y, 0, 1e-5f) << id << " stands on its base";
            ++products;
            sizes.insert(cm);
        }
        // Without a least count, a query that found no rows would pass with nothing checked.
        EXPECT_GT(products, 10);
        EXPECT_GT(sizes.size(), 5u) << "the products differ in size";

        // A shop seeded by another build packs its bundles anew from what its pages say.
        const long first = [&] {
            // The statement lives only inside the lambda, so it is finished before the updates
            // below.
            auto ar = conn->prepare("SELECT id FROM products WHERE has_ar = 1 ORDER BY id LIMIT 1");
            ar.step();
            return static_cast<long>(ar.integer(0));
        }();
        // Three different numbers, so a swapped axis shows up in the checks at the end.
        conn->prepare("UPDATE products SET dimensions = ? WHERE id = ?").bind(1, "۴۴×۳۳×۲۲ سانتی‌متر").bind(2, first).run();
        // The shop already has its products, so the next seedIfEmpty has to notice this changed
        // bundle and pack again, reading the new dimensions.
        conn->prepare("UPDATE media SET body = 'another build' WHERE path = '/AR/bundles/planes.bundle'").run();
        shop::seed::seedIfEmpty(*conn);
        auto media = conn->prepare("SELECT body FROM media WHERE path = ?");
        media.bind(1, shop::api::bundlePath(first));
        ASSERT_TRUE(media.step());
        auto kit = kitOf(media.text(0));
        ASSERT_NE(kit, nullptr);
        const glm::vec3 size = kit->boundsMax - kit->boundsMin;
        EXPECT_NEAR(size.x, 0.44f, 1e-4f);
        EXPECT_NEAR(size.z, 0.33f, 1e-4f);
        EXPECT_NEAR(size.y, 0.22f, 1e-4f);
    }
    std::filesystem::remove_all(dir);
}

TEST(ProductKit, StretchingTurnsTheNormalsWithTheFacesAndRefusesWhatItCannotRead) {
    const std::string kit(shop::seed::embedded::kitModel());
    ASSERT_FALSE(kit.empty()) << "the build made no kit";
    // The order here is width, height, depth in metres, unlike the page's width, depth, height.
    const std::string stretched = shop::seed::resizeModel(kit, 0.5f, 0.15f, 0.2f);
    std::string error;
    auto model = platform::gfx::loadModelFromMemory({stretched.begin(), stretched.end()}, "stretched", error);
    ASSERT_NE(model, nullptr) << error;
    const glm::vec3 size = model->boundsMax - model->boundsMin;
    EXPECT_NEAR(size.x, 0.5f, 1e-4f);
    EXPECT_NEAR(size.y, 0.15f, 1e-4f);
    EXPECT_NEAR(size.z, 0.2f, 1e-4f);
    // Vertices are position, normal, texture point: 8 floats. Every flat face (its three
    // corners share one normal) keeps a unit normal square to its stretched edges.
    int flat = 0;
    for (const auto& part : model->parts) {
        auto pos = [&](std::uint32_t i) { return glm::vec3(part.vertices[8 * i], part.vertices[8 * i + 1], part.vertices[8 * i + 2]); };
        auto nrm = [&](std::uint32_t i) { return glm::vec3(part.vertices[8 * i + 3], part.vertices[8 * i + 4], part.vertices[8 * i + 5]); };
        // Adding 3 to t, rather than taking 3 from the unsigned size, keeps an empty index list
        // from wrapping round.
        for (std::size_t t = 0; t + 3 <= part.indices.size(); t += 3) {
            auto a = part.indices[t], b = part.indices[t + 1], c = part.indices[t + 2];
            glm::vec3 n = nrm(a);
            ASSERT_NEAR(glm::length(n), 1, 1e-4f);
            // Corners with differing normals belong to a rounded surface, where a normal need not
            // be square to the triangle's edges.
            if (glm::length(nrm(b) - n) > 1e-6f || glm::length(nrm(c) - n) > 1e-6f) continue;
            ++flat;
            // Both vectors have unit length, so the dot product is the cosine of their angle, 0
            // when square. Normals must be divided by the stretch, not multiplied: with x doubled,
            // edge (0.8, -0.6) becomes (1.6, -0.6), and normal (0.6, 0.8) must become (0.3, 0.8),
            // giving 0.48 - 0.48 = 0.
            ASSERT_LT(std::abs(glm::dot(n, glm::normalize(pos(b) - pos(a)))), 1e-3f) << "triangle " << t / 3;
            ASSERT_LT(std::abs(glm::dot(n, glm::normalize(pos(c) - pos(a)))), 1e-3f) << "triangle " << t / 3;
        }
    }
    // Shows that the loop really tested flat faces and did not skip them all as rounded.
    EXPECT_GT(flat, 100);

    // Each case spoils one thing: the first three pair a bad file with good sizes, the last two
    // the good kit with a bad size.
    struct Case {
        const char* what;
        std::string glb;
        float w, h, d;
    } cases[] = {
        {"cut in half", kit.substr(0, kit.size() / 2), 0.4f, 0.3f, 0.2f},
        {"the header alone", kit.substr(0, 20), 0.4f, 0.3f, 0.2f},
        {"not a glTF", std::string(64, 'x'), 0.4f, 0.3f, 0.2f},
        {"no height", kit, 0.4f, 0, 0.2f},
        {"a negative width", kit, -0.4f, 0.3f, 0.2f},
    };
    // An empty string is how resizeModel reports a refusal.
    for (const auto& c : cases) EXPECT_EQ(shop::seed::resizeModel(c.glb, c.w, c.h, c.d), "") << c.what;
}
