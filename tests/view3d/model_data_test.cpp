// glTF models read into memory, and files that must not be read.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>

#include "platform/gfx/model_data.h"
#include "platform/gfx/spatial.h"
#include "platform/pictures/budget.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_loader.h"
#include "tests/support/app_fixture.h"

namespace fs = std::filesystem;
using platform::gfx::loadModel;

// Each part is a box: 6 faces with 4 corners of their own give 24 vertices, and 6 x 2 triangles x
// 3 give 36 indices. A vertex takes 8 floats in one flat array, so its size is 24 x 8 = 192.
TEST(ModelData, TheDemoBlockWithItsMaterialsImagesAndSize) {
    std::string error;
    auto m = loadModel(fs::path(SHOP_SOURCE_ASSETS) / "models/box_kit.gltf", error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->parts.size(), 3u);
    for (auto& p : m->parts) {
        EXPECT_EQ(p.indices.size(), 36u);
        EXPECT_EQ(p.vertices.size(), 24u * 8);
    }
    ASSERT_EQ(m->materials.size(), 3u);
    EXPECT_EQ(m->materialNamed("body"), 1);
    // Materials refer to images by index into the model's list, and -1 means a plain colour with
    // no image, as the next material has.
    EXPECT_EQ(m->materials[1].image, m->imageNamed("brick"));
    EXPECT_EQ(m->materials[2].image, -1);
    EXPECT_NEAR(m->materials[2].color.b, 0.6f, 1e-6);
    ASSERT_EQ(m->images.size(), 2u);
    EXPECT_EQ(m->images[0].width, 64);
    // Pixels are held decoded at four bytes each: 64 x 64 x 4 = 16384.
    EXPECT_EQ(m->images[0].rgba.size(), 64u * 64 * 4);
    // The model stands on y = 0 rather than being centred on it. Its height of 0.3 is what the
    // placement tests read as 30%.
    EXPECT_NEAR(m->boundsMin.y, 0, 1e-6);
    EXPECT_NEAR(m->boundsMax.y, 0.3f, 1e-6);
    EXPECT_NEAR(m->boundsMax.x, 0.15f, 1e-6);
}

TEST(ModelData, BadFilesAndFilesOutsideTheModelFolderAreRefused) {
    // The process id keeps test runs at the same time out of each other's folder.
    auto dir = fs::temp_directory_path() / ("model_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "model");
    // The file exists and has exactly the 36 bytes that three VEC3 floats need (3 x 12). The model
    // would have its data if the path were followed, so the refusal has to come from the path.
    std::ofstream(dir / "secret.bin") << std::string(36, 'x');
    std::ofstream(dir / "model" / "escape.gltf")
        << R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"../secret.bin"}],
              "bufferViews":[{"buffer":0,"byteLength":36}],
              "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],
              "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
    std::ofstream(dir / "model" / "junk.gltf") << "not json";
    // An accessor that claims more than its buffer holds.
    std::ofstream(dir / "model" / "short.gltf")
        << R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
              "bufferViews":[{"buffer":0,"byteLength":12}],
              "accessors":[{"bufferView":0,"componentType":5126,"count":300,"type":"VEC3"}],
              "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
    // missing.gltf is never written. short.gltf asks for 300 x 12 = 3600 bytes from a 12 byte
    // buffer. The error string is new in each pass, so a message left by one file can't stand in
    // for the next.
    for (const char* name : {"escape.gltf", "junk.gltf", "short.gltf", "missing.gltf"}) {
        std::string error;
        EXPECT_FALSE(loadModel(dir / "model" / name, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // Loaded once more for the reason alone: the loop would also accept a message about something
    // else, such as an unreadable buffer.
    std::string error;
    loadModel(dir / "model" / "escape.gltf", error);
    EXPECT_NE(error.find("outside the model folder"), std::string::npos) << error;
    fs::remove_all(dir);
}

namespace {

// A binary glTF holding `json` as its only chunk (buffers and images as data addresses).
std::vector<std::uint8_t> glbOf(std::string json) {
    while (json.size() % 4) json += ' ';
    // The padding above comes first because a chunk's length must be a multiple of four and the
    // lengths below count it. Text of 37 bytes becomes 40, and JSON ignores the trailing spaces.
    std::vector<std::uint8_t> out;
    // Writes the low byte first whatever the machine's own byte order is, so 2 becomes the bytes
    // 2, 0, 0, 0.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    u32(0x46546C67);  // "glTF"
    u32(2);
    // The total counts the 12 byte file header, the 8 byte chunk header and the text: 40 bytes of
    // JSON give 60. The chunk's own length, next, counts the text only.
    u32(std::uint32_t(12 + 8 + json.size()));
    u32(std::uint32_t(json.size()));
    u32(0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    return out;
}

// A file that can't be opened gives an empty string and no error here, so callers notice it only
// by what they do with the text.
std::string fileText(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ModelData, BinaryModelsFromMemoryNameNoOutsideFiles) {
    std::string error;
    // Memory has no folder to resolve file names against, so this works only because the kit
    // carries its buffers and images inside the JSON.
    auto m = platform::gfx::loadModelFromMemory(glbOf(fileText(fs::path(SHOP_SOURCE_ASSETS) / "models/box_kit.gltf")),
                                                "kit.glb", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->parts.size(), 3u);
    EXPECT_EQ(m->images.size(), 2u);

    std::string escape = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"/etc/hostname"}],
        "bufferViews":[{"buffer":0,"byteLength":36}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
    EXPECT_FALSE(platform::gfx::loadModelFromMemory(glbOf(escape), "escape.glb", error));
    // The name passed in is only a label for messages, and it has to appear in them because there
    // is no path to report.
    EXPECT_NE(error.find("escape.glb"), std::string::npos);
    EXPECT_NE(error.find("outside the model folder"), std::string::npos) << error;
    // Three bytes, and then none, are less than the 12 byte header, so the size has to be checked
    // before the header is read.
    EXPECT_FALSE(platform::gfx::loadModelFromMemory({1, 2, 3}, "junk.glb", error));
    EXPECT_FALSE(platform::gfx::loadModelFromMemory({}, "empty.glb", error));
}

namespace {

// A binary glTF with a BIN chunk; `binLengthSlack` is added to the length its chunk header states.
std::vector<std::uint8_t> glbWithBin(std::string json, const std::vector<std::uint8_t>& bin, int binLengthSlack = 0) {
    while (json.size() % 4) json += ' ';
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    u32(0x46546C67);  // "glTF"
    u32(2);
    u32(std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    u32(std::uint32_t(json.size()));
    u32(0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    u32(std::uint32_t(int(bin.size()) + binLengthSlack));
    u32(0x004E4942);  // "BIN"
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

std::vector<std::uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One triangle at the origin: three zero positions (36 bytes), then three 16-bit indices.
std::string triangle(const std::string& indexView, const std::string& indexAccessorExtra) {
    return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                     {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR")" +
           indexAccessorExtra + R"(}],
        "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)" +
           indexView + R"(],"buffers":[{"byteLength":44}]})";
}

}  // namespace

// Offsets, strides and counts come from the bundle: sums near 2^64 wrap, and a BIN chunk
// may claim more than the file holds. Each such model is refused, saying why, and read
// from nowhere outside its buffer (the sanitizer build sees any such read).
TEST(ModelData, BinaryModelsReachingOutsideTheirBuffersAreRefused) {
    const std::vector<std::uint8_t> bin(44, 0);  // zero positions; indices 0, 0, 0
    std::string error;
    EXPECT_TRUE(platform::gfx::loadModelFromMemory(
        glbWithBin(triangle(R"({"buffer":0,"byteOffset":36,"byteLength":8})", ""), bin), "sound.glb", error))
        << error;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> glb;
        const char* says;
    };
    const fs::path faults = fs::path(VIEW3D_FIXTURES) / "glb-faults";
    const std::vector<Case> cases = {
        // An accessor offset of -36 from a view at 36: the sum wraps to the start of the
        // buffer, inside it but outside the view, where the positions are.
        {"offset wrapping back into the buffer",
         glbWithBin(triangle(R"({"buffer":0,"byteOffset":36,"byteLength":8})", R"(,"byteOffset":18446744073709551580)"), bin),
         "accessor 1 reaches outside its buffer"},
        // A view at 8 and an accessor offset of -16: it begins 8 bytes before the buffer.
        {"offset wrapping before the buffer",
         glbWithBin(triangle(R"({"buffer":0,"byteOffset":8,"byteLength":8})", R"(,"count":6,"byteOffset":18446744073709551600)"), bin),
         "accessor 1 reaches outside its buffer"},
        {"view past its buffer", glbWithBin(triangle(R"({"buffer":0,"byteOffset":40,"byteLength":8})", ""), bin),
         "accessor 1 reaches outside its buffer"},
        {"view offset wrapping",
         glbWithBin(triangle(R"({"buffer":0,"byteOffset":18446744073709551612,"byteLength":8})", ""), bin),
         "accessor 1 reaches outside its buffer"},
        {"more elements than the view holds",
         glbWithBin(triangle(R"({"buffer":0,"byteOffset":36,"byteLength":8})", R"(,"count":6)"), bin),
         "accessor 1 reaches outside its buffer"},
        {"a BIN chunk whose length counts its own header", glbWithBin(triangle(R"({"buffer":0,"byteOffset":36,"byteLength":8})", ""), bin, 8),
         "chunk runs past the end"},
        {"found: an index offset wrapping from a view at 1", fileBytes(faults / "index_offset_wraps_view_at_1.glb"),
         "accessor 1 reaches outside its buffer"},
        {"found: the same with bytes after the model", fileBytes(faults / "index_offset_wraps_trailing_bytes.glb"),
         "accessor 1 reaches outside its buffer"},
        {"found: the same with junk after the model", fileBytes(faults / "index_offset_wraps_junk_after.glb"),
         "accessor 1 reaches outside its buffer"},
        {"found: the same without its default scene", fileBytes(faults / "index_offset_wraps_missing_scene.glb"),
         "accessor 1 reaches outside its buffer"},
        {"found: a BIN chunk 8 bytes longer than the file", fileBytes(faults / "bin_chunk_length_counts_its_header.glb"),
         "chunk runs past the end"},
        {"the same, cut to the length its header states",
         fileBytes(faults / "bin_chunk_length_counts_its_header_trimmed.glb"), "chunk runs past the end"},
        // The parser throws on this one.
        {"found: a document indexing an empty list", fileBytes(faults / "document_index_into_an_empty_list.glb"),
         "malformed glTF document"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.glb.empty()) << c.what;
        EXPECT_FALSE(platform::gfx::loadModelFromMemory(c.glb, "bundle.glb", error)) << c.what;
        EXPECT_NE(error.find("bundle.glb: "), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // A .glb file is judged the same way; the sound one beside it is taken.
    EXPECT_FALSE(loadModel(faults / "bin_chunk_length_counts_its_header.glb", error));
    EXPECT_NE(error.find("chunk runs past the end"), std::string::npos) << error;
    EXPECT_TRUE(loadModel(fs::path(VIEW3D_FIXTURES) / "marker.glb", error)) << error;
}

namespace {

// A gray PNG of w x h black pixels, deflated row by row as it is made: a few hundred KB
// for a picture of 16384 x 16384.
std::string blackPng(std::uint32_t w, std::uint32_t h) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [](std::string& s, std::uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(char(v >> (8 * i)));
    };
    auto chunk = [&](const char* type, const std::string& data) {
        be32(out, std::uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit gray, no interlace
    chunk("IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<unsigned char> row(w + 1, 0), buf(1 << 16);
    std::string idat;
    for (std::uint32_t y = 0; y <= h; ++y) {
        z.next_in = row.data();
        z.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", idat);
    chunk("IEND", "");
    return out;
}

long peakRssKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

// A texture's size is judged by its header before it is decoded: a small file claiming a
// huge picture is refused without the gigabytes the picture would take.
TEST(ModelData, AHugeTextureIsRefusedBeforeItIsDecoded) {
    const std::string png = blackPng(16384, 16384);
    ASSERT_LT(png.size(), 1u << 20);
    std::vector<std::uint8_t> bin(png.begin(), png.end());
    while (bin.size() % 4) bin.push_back(0);
    const std::string json = R"({"asset":{"version":"2.0"},"images":[{"bufferView":0,"mimeType":"image/png"}],
        "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
                             std::to_string(png.size()) + R"(}],"buffers":[{"byteLength":)" + std::to_string(bin.size()) + "}]}";
    const long before = peakRssKb();
    std::string error;
    EXPECT_FALSE(platform::gfx::loadModelFromMemory(glbWithBin(json, bin), "huge.glb", error));
    const long grewMb = (peakRssKb() - before) / 1024;
    EXPECT_NE(error.find("16384 x 16384 is too large"), std::string::npos) << error;
    EXPECT_LT(grewMb, 64) << "the picture was decoded before it was judged";
}

// Model textures count in the app's one picture budget while the model lives; a model
// whose textures do not fit is refused, and leaves nothing reserved.
TEST(ModelData, TexturesAreCountedInThePictureBudget) {
    const auto glb = glbOf(fileText(fs::path(SHOP_SOURCE_ASSETS) / "models/box_kit.gltf"));  // two 64 x 64 pictures
    platform::pictures::PictureBudget roomy(1 << 20);
    std::string error;
    auto m = platform::gfx::loadModelFromMemory(glb, "kit.glb", error, &roomy);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(roomy.used(), 2u * 64 * 64 * 4);
    m.reset();
    EXPECT_EQ(roomy.used(), 0u) << "given back with the model";

    platform::pictures::PictureBudget tight(64 * 64 * 4 + 100);  // one of the two
    EXPECT_FALSE(platform::gfx::loadModelFromMemory(glb, "kit.glb", error, &tight));
    EXPECT_NE(error.find("the picture budget is spent"), std::string::npos) << error;
    EXPECT_EQ(tight.used(), 0u);
}

TEST(ModelData, DamagedBinaryModelsEndInAnErrorOrAModelNeverACrash) {
    // Bundles are outside input: bytes flipped, cut and lengths changed at random (fixed seed).
    const std::string json = fileText(fs::path(SHOP_SOURCE_ASSETS) / "models/box_kit.gltf");
    std::uint32_t seed = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. The low 8 bits are
    // dropped because they repeat after short cycles. With the fixed start, a failing round fails
    // again on the next run.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // The accessor and view part of the document, where counts, offsets and strides live.
    const std::size_t from = json.find("\"bufferViews\"");
    // Has to stop the test: without this position the range for the edits below would be
    // meaningless.
    ASSERT_NE(from, std::string::npos);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = json;
        int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // Worked out anew for each edit, because an erase makes the text shorter. The position
            // stays between the start of the views and the last character.
            std::size_t at = from + next() % (text.size() - from);
            switch (next() % 4) {
                case 0: text[at] = char(next()); break;                        // any byte
                case 1: text.erase(at, 1 + next() % 8); break;                 // a few gone
                // Takes two of the four draws, so about half the edits put a number's character in
                // place and often leave JSON that still parses.
                default: text[at] = "0123456789-e."[next() % 13]; break;       // a number changed
            }
        }
        // Wrapped after the edits, so the header's lengths match the damaged text and the damage
        // gets past them to the JSON and accessor checks.
        auto bytes = glbOf(text);
        // Happens in 30 of the 1500 rounds. The header then promises more bytes than there are,
        // and the cut can leave none at all.
        if (round % 50 == 0) bytes.resize(next() % bytes.size());  // and now and then cut short
        std::string error;
        auto m = platform::gfx::loadModelFromMemory(bytes, "damaged.glb", error);
        if (m) {
            // A model that loads must still be drawable: each index has to be below the vertex
            // count, which is the float count divided by 8.
            ++loaded;
            for (auto& p : m->parts)
                for (auto i : p.indices) ASSERT_LT(i, p.vertices.size() / 8);
        } else {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    }
    // Both outcomes have to occur. If every round were refused, the index check above would never
    // run.
    EXPECT_GT(loaded, 0) << "some damage leaves a usable model";
    EXPECT_GT(refused, 0);
}

TEST(Spatial, EulerAnglesRoundTripAndWorldPosesThroughParents) {
    platform::Node root("root");
    auto& parent = root.addChild(std::make_unique<platform::Node>("parent"));
    auto& ps = parent.add<platform::gfx::Spatial>();
    ps.position = {1, 0, 0};
    // The parent is moved, turned and scaled at once, so a world pose that leaves out one of the
    // three shows up below.
    ps.setEulerDegrees({0, 90, 0});
    ps.scale = glm::vec3(2);
    auto& child = parent.addChild(std::make_unique<platform::Node>("child"));
    auto& cs = child.add<platform::gfx::Spatial>();
    cs.setEulerDegrees({10, 40, 5});
    glm::vec3 e = cs.eulerDegrees();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 40, 1e-3);
    EXPECT_NEAR(e.z, 5, 1e-3);

    // Placed at a world pose, the child keeps it whatever its parent does.
    platform::gfx::Pose pose{{0, 1, -2}, glm::angleAxis(glm::radians(30.f), glm::vec3(0, 1, 0))};
    platform::gfx::setWorldPose(child, pose);
    auto back = platform::gfx::worldPose(child);
    EXPECT_NEAR(back.position.x, 0, 1e-5);
    EXPECT_NEAR(back.position.y, 1, 1e-5);
    EXPECT_NEAR(back.position.z, -2, 1e-5);
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1.
    EXPECT_NEAR(std::abs(glm::dot(back.rotation, pose.rotation)), 1, 1e-5);
    // A local point one unit along the child's X lies two units out in the world (the parent's scale).
    glm::vec3 p = glm::vec3(platform::gfx::worldMatrix(child) * glm::vec4(1, 0, 0, 1));
    EXPECT_NEAR(glm::length(p - pose.position), 2, 1e-4);
}

TEST(SpatialSceneFiles, BadComponentDataFailsTheLoadNamingTheNode) {
    testing_support::AppFixture f{VIEW3D_FIXTURES};
    platform::SceneLoader loader(*f.app);
    auto bad = loader.load("badmodel");
    EXPECT_FALSE(bad.scene);
    // The message carries the node's path and the component, which is what finds the mistake in a
    // scene file.
    EXPECT_NE(bad.error.find("world/thing: model"), std::string::npos) << bad.error;
    auto view = loader.load("badview");
    EXPECT_FALSE(view.scene);
    EXPECT_NE(view.error.find("view3d"), std::string::npos) << view.error;
}

TEST(SpatialSceneFiles, AMissingModelLoadsAsNothingToDrawAndPathsOutOfTheAssetsFail) {
    testing_support::AppFixture f{VIEW3D_FIXTURES};
    platform::SceneLoader loader(*f.app);
    auto r = loader.load("missingmodel");
    ASSERT_TRUE(r.scene) << r.error;
    auto* model = r.scene->findNode("world/thing")->get<platform::gfx::Model>();
    ASSERT_NE(model, nullptr);
    // The component stays on its node with null data, so code that uses a model has to check for
    // null. The node's position is loaded all the same.
    EXPECT_EQ(model->data, nullptr);
    EXPECT_NEAR(r.scene->findNode("world/thing")->get<platform::gfx::Spatial>()->position.z, -1, 1e-6);

    auto away = loader.load("outside");
    EXPECT_FALSE(away.scene);
    EXPECT_NE(away.error.find("leaves the assets folder"), std::string::npos) << away.error;
}
