/*
 * Builds demo AR content in memory and returns it as strings of bytes: a textured box as binary
 * glTF, a decaying tone as WAV, and the marker scene as JSON text. The two binary builders share
 * the small append helpers, which write integers low byte first and pad to four bytes. The box
 * builder lays out its binary data first, noting each block's offset, then writes the JSON that
 * refers to those blocks by number, and last the container header, which needs both final sizes.
 * The scene is a constant template whose placeholders are swapped for text. No state is kept
 * between calls.
 */
#include "seed/ar_content.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

namespace shop::seed {

namespace {

// Appends the lowest byte first whatever the host's byte order, as both glTF and WAV require. For
// example 0x4E4F534A comes out as 4A 53 4F 4E, the letters JSON.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
// Copies the elements' memory as it stands, so unlike put32 the result follows the host's byte
// order; glTF buffers are little-endian, and the host has to be as well. T must be a plain number
// type.
template <class T>
void putRaw(std::string& s, const std::vector<T>& v) {
    s.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}
// Appends until the length is a multiple of four: 5 bytes gain 3, while 8 bytes gain none. The
// filler is the caller's choice because the JSON chunk and the binary chunk need different ones.
void pad4(std::string& s, char with) {
    while (s.size() % 4) s += with;
}

}  // namespace

std::string makeBoxModel(float width, float height, float depth, const std::string& texturePng) {
    // The origin is the centre of the bottom face. A box of width 2 and height 3 spans -1 to 1
    // across and 0 to 3 upwards, so placing it at a point on a surface leaves it resting there.
    const float x = width / 2, y = height, z = depth / 2;  // standing on the floor
    // Six faces, four corners each: outward normals, the whole picture on every face.
    struct Face {
        float n[3];
        float c[4][3];
    };
    // Corners run counter-clockwise seen from outside, which glTF takes as the front side;
    // reversing a row would make that face vanish where back faces are culled. Each side face
    // starts at its lower left corner, which keeps the picture upright with the shared corner
    // table below.
    const Face faces[] = {
        {{0, 0, 1}, {{-x, 0, z}, {x, 0, z}, {x, y, z}, {-x, y, z}}},
        {{0, 0, -1}, {{x, 0, -z}, {-x, 0, -z}, {-x, y, -z}, {x, y, -z}}},
        {{1, 0, 0}, {{x, 0, z}, {x, 0, -z}, {x, y, -z}, {x, y, z}}},
        {{-1, 0, 0}, {{-x, 0, -z}, {-x, 0, z}, {-x, y, z}, {-x, y, -z}}},
        {{0, 1, 0}, {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}}},
        {{0, -1, 0}, {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}}},
    };
    // Corners are not shared between faces, because the same point needs a different normal and
    // picture position on each. That gives 6 x 4 = 24 vertices rather than 8.
    std::vector<float> pos, nrm, uv;
    std::vector<std::uint16_t> idx;
    // Picture coordinates in the order of a face's corners. In glTF v grows downwards from the top
    // of the image, so the lower left corner is (0, 1).
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const auto& f : faces) {
        // Must be taken before this face's corners are added. For the second face pos holds 12
        // floats, so base is 4 and the indices become 4, 5, 6, 4, 6, 7.
        auto base = static_cast<std::uint16_t>(pos.size() / 3);
        for (int k = 0; k < 4; ++k) {
            pos.insert(pos.end(), f.c[k], f.c[k] + 3);
            nrm.insert(nrm.end(), f.n, f.n + 3);
            uv.insert(uv.end(), corners[k], corners[k] + 2);
        }
        // Two triangles share the diagonal from corner 0 to corner 2 and keep the winding of the
        // face. Six faces give 36 indices.
        for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<std::uint16_t>(base + k));
    }
    std::string bin;
    // Describes one block of the binary buffer. A target of 0 leaves the key out, as the image
    // block holds neither vertices nor indices.
    auto view = [&](std::size_t offset, std::size_t length, int target) {
        nlohmann::ordered_json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
        if (target) v["target"] = target;
        return v;
    };
    // The order of the pushes is a contract: accessors 0 to 3 use the views of the same number,
    // and the image names view 4. A new block has to go at the end, or those numbers must change
    // with it.
    nlohmann::ordered_json views = nlohmann::ordered_json::array();
    std::size_t at = bin.size();
    // The blocks follow one another without gaps: positions take 24 x 12 = 288 bytes, normals 288,
    // picture coordinates 192 and indices 72. They start at 0, 288, 576 and 768, each a multiple
    // of four, as float data needs.
    putRaw(bin, pos);
    views.push_back(view(at, bin.size() - at, 34962));
    at = bin.size();
    putRaw(bin, nrm);
    views.push_back(view(at, bin.size() - at, 34962));
    at = bin.size();
    putRaw(bin, uv);
    views.push_back(view(at, bin.size() - at, 34962));
    at = bin.size();
    putRaw(bin, idx);
    views.push_back(view(at, bin.size() - at, 34963));
    pad4(bin, '\0');
    // Read after the padding, so that the view starts at the first byte of the PNG and not at
    // filler. With 840 bytes of geometry there is nothing to pad, and the image starts at 840.
    at = bin.size();
    bin += texturePng;
    views.push_back(view(at, texturePng.size(), 0));
    // This filler lies outside the image view, whose length is the PNG's own size, but counts in
    // the buffer and chunk lengths written below.
    pad4(bin, '\0');

    const auto vertices = pos.size() / 3;
    using J = nlohmann::ordered_json;
    J gltf;
    gltf["asset"] = {{"version", "2.0"}, {"generator", "shopserver seed"}};
    gltf["scene"] = 0;
    // J::array is spelled out because the library reads a braced list of string-first pairs as an
    // object; here a list holding one object is needed.
    gltf["scenes"] = J::array({J{{"nodes", J::array({0})}}});
    gltf["nodes"] = J::array({J{{"name", "kit"}, {"mesh", 0}}});
    J primitive;
    // The values are positions in the accessors list below, as is the 3 for the indices.
    primitive["attributes"] = {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}};
    primitive["indices"] = 3;
    primitive["material"] = 0;
    gltf["meshes"] = J::array({J{{"primitives", J::array({primitive})}}});
    J pbr;
    pbr["baseColorTexture"] = {{"index", 0}};
    // glTF takes a missing metallicFactor as 1, fully metal, which would darken the picture, so 0
    // is written out.
    pbr["metallicFactor"] = 0.0;
    pbr["roughnessFactor"] = 0.8;
    gltf["materials"] = J::array({J{{"pbrMetallicRoughness", pbr}}});
    gltf["samplers"] = J::array({J{{"magFilter", 9729}, {"minFilter", 9729}}});
    gltf["textures"] = J::array({J{{"source", 0}, {"sampler", 0}}});
    gltf["images"] = J::array({J{{"bufferView", 4}, {"mimeType", "image/png"}}});
    auto accessor = [](int viewIndex, int componentType, std::size_t count, const char* type) {
        return J{{"bufferView", viewIndex}, {"componentType", componentType}, {"count", count}, {"type", type}};
    };
    J positions = accessor(0, 5126, vertices, "VEC3");
    // glTF requires the bounds of a POSITION accessor. They match the corners exactly, including y
    // from 0 to the height, so a change to the corners must be made here too.
    positions["min"] = J::array({-x, 0.0f, -z});
    positions["max"] = J::array({x, y, z});
    gltf["accessors"] = J::array({positions, accessor(1, 5126, vertices, "VEC3"), accessor(2, 5126, vertices, "VEC2"),
                                  accessor(3, 5123, idx.size(), "SCALAR")});
    gltf["bufferViews"] = views;
    gltf["buffers"] = J::array({J{{"byteLength", bin.size()}}});
    std::string js = gltf.dump();
    // Spaces keep the chunk valid JSON. The padding has to come before the header, since both the
    // total and the chunk length count it.
    pad4(js, ' ');
    std::string out = "glTF";
    put32(out, 2);
    // The total covers the 12-byte file header and two chunks, each with an 8-byte header of
    // length and type. With 1000 bytes of JSON and 2000 of binary data it is 3028.
    put32(out, static_cast<std::uint32_t>(12 + 8 + js.size() + 8 + bin.size()));
    put32(out, static_cast<std::uint32_t>(js.size()));
    put32(out, 0x4E4F534A);  // "JSON"
    out += js;
    put32(out, static_cast<std::uint32_t>(bin.size()));
    put32(out, 0x004E4942);  // "BIN\0"
    out += bin;
    return out;
}

std::string makeChime(double seconds, double hertz) {
    const std::uint32_t rate = 22050;
    // Truncates to whole samples: the default 0.35 s gives 7717 samples, or 15434 bytes. A length
    // of 0 skips the loop and leaves a WAV with a header and no sound.
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::string pcm;
    for (std::uint32_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        // The volume falls from 1 to exp(-6), about 0.0025, at the end, so the tone fades out
        // instead of clicking off.
        double env = std::exp(-6.0 * t / seconds);
        // The peak of 9000 stays well inside the 16-bit range. The value goes through int16_t
        // first because converting a negative double straight to an unsigned type is undefined;
        // from int16_t it wraps, so -1 is stored as FF FF.
        put16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(9000 * env * std::sin(2 * M_PI * hertz * t))));
    }
    std::string wav = "RIFF";
    // RIFF counts what follows this field: the 44-byte header less its first 8 bytes, plus the
    // samples. For the default tone that is 36 + 15434 = 15470.
    put32(wav, static_cast<std::uint32_t>(36 + pcm.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, 1);  // mono
    put32(wav, rate);
    // Bytes per second: 22050 samples of 2 bytes, or 44100. The next two fields are the bytes per
    // sample frame and the bits per sample, and all three must change together with the sample
    // format.
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<std::uint32_t>(pcm.size()));
    return wav + pcm;
}

namespace {

// The marker scene's controls over a plain view: back, settings (rescan, close) and the
// help overlays shown on the first visit after a login.
constexpr const char* kArScene = R"SCENE({
  "root": {
    "name": "canvas", "rect": {"anchor": "stretch", "size": [0, 0]},
    "image": {"color": [58, 64, 72, 255]},
    "behaviours": [
      {"class": "regienFoundation", "fields": {"help": "canvas/help", "help1": "canvas/help1",
        "back": "canvas/back", "setting": "canvas/setting"}},
      {"class": "onOrOffSetting", "fields": {"settingArCore": "canvas/settings"}},
      {"class": "reScanARCore"}
    ],
    "children": [
      {"name": "view", "rect": {"anchor": "stretch", "size": [0, 0]},
       "children": [
         {"name": "floor", "rect": {"anchor": "bottomStretch", "pivot": [0.5, 1], "size": [0, 900]},
          "image": {"color": [70, 77, 86, 255]}},
         {"name": "title", "rect": {"anchor": "center", "pos": [0, -180], "size": [1200, 140]},
          "text": {"text": "@TITLE@", "size": 62, "bold": true, "color": [255, 255, 255, 255], "align": "center"}},
         {"name": "hint", "rect": {"anchor": "center", "pos": [0, 0], "size": [1200, 200]},
          "text": {"text": "@HINT@", "size": 46, "color": [220, 224, 230, 255], "align": "center"}}
       ]},
      {"name": "back", "rect": {"anchor": "topRight", "pivot": [1, 0], "pos": [-40, 60], "size": [150, 150]},
       "image": {"color": [0, 0, 0, 120], "radius": 75}, "button": {"onClick": "@BACK@"},
       "children": [{"name": "icon", "rect": {"anchor": "center", "size": [80, 80]},
         "image": {"color": [255, 255, 255, 255], "picture": "icon:back", "aspect": true}}]},
      {"name": "setting", "rect": {"anchor": "topLeft", "pivot": [0, 0], "pos": [40, 60], "size": [150, 150]},
       "image": {"color": [0, 0, 0, 120], "radius": 75}, "button": {"onClick": "onOrOffSetting.settingArCoreBtn"},
       "children": [{"name": "icon", "rect": {"anchor": "center", "size": [80, 80]},
         "image": {"color": [255, 255, 255, 255], "picture": "icon:menu", "aspect": true}}]},
      {"name": "settings", "active": false, "rect": {"anchor": "topLeft", "pivot": [0, 0], "pos": [40, 240], "size": [620, 330]},
       "image": {"color": [255, 255, 255, 245], "radius": 40},
       "children": [
         {"name": "rescan", "rect": {"anchor": "topStretch", "pivot": [0.5, 0], "pos": [0, 30], "size": [-60, 130]},
          "image": {"color": [244, 244, 247, 255], "radius": 30}, "button": {"onClick": "regienFoundation.loadscene"},
          "children": [{"name": "label", "rect": {"anchor": "stretch", "size": [-60, 0]},
            "text": {"text": "جست‌وجوی دوباره‌ی سطح", "size": 42, "color": [45, 45, 45, 255], "align": "start"}}]},
         {"name": "close", "rect": {"anchor": "topStretch", "pivot": [0.5, 0], "pos": [0, 175], "size": [-60, 130]},
          "image": {"color": [244, 244, 247, 255], "radius": 30}, "button": {"onClick": "onOrOffSetting.settingArCoreBtn"},
          "children": [{"name": "label", "rect": {"anchor": "stretch", "size": [-60, 0]},
            "text": {"text": "بستن", "size": 42, "color": [45, 45, 45, 255], "align": "start"}}]}
       ]},
      {"name": "help", "active": false, "rect": {"anchor": "stretch", "size": [0, 0]},
       "image": {"color": [0, 0, 0, 170]},
       "children": [
         {"name": "card", "rect": {"anchor": "center", "size": [1200, 1100]},
          "image": {"color": [255, 255, 255, 255], "radius": 48},
          "vlayout": {"spacing": 30, "padding": [70, 70, 70, 70], "controlWidth": true},
          "children": [
            {"name": "title", "rect": {"size": [1060, 120]},
             "text": {"text": "راهنمای نمای سه‌بعدی", "size": 64, "bold": true, "color": [251, 102, 0, 255], "align": "start"}},
            {"name": "step1", "rect": {"size": [1060, 160]},
             "text": {"text": "۱. گوشی را آرام به اطراف بچرخانید تا سطحی صاف پیدا شود.", "size": 46, "color": [60, 60, 60, 255], "align": "start"}},
            {"name": "step2", "rect": {"size": [1060, 160]},
             "text": {"text": "۲. روی سطح بزنید تا کیت در اندازه‌ی واقعی روی آن قرار بگیرد.", "size": 46, "color": [60, 60, 60, 255], "align": "start"}},
            {"name": "step3", "rect": {"size": [1060, 160]},
             "text": {"text": "۳. با دو انگشت کیت را بچرخانید، کوچک و بزرگ کنید یا جابه‌جا کنید.", "size": 46, "color": [60, 60, 60, 255], "align": "start"}},
            {"name": "ok", "rect": {"size": [1060, 150]},
             "image": {"color": [251, 102, 0, 255], "radius": 75}, "button": {"onClick": "regienFoundation.loadscene"},
             "children": [{"name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
               "text": {"text": "متوجه شدم", "size": 50, "bold": true, "color": [255, 255, 255, 255], "align": "center"}}]}
          ]}
       ]},
      {"name": "help1", "active": false, "rect": {"anchor": "bottomStretch", "pivot": [0.5, 1], "pos": [0, -80], "size": [-120, 200]},
       "image": {"color": [0, 0, 0, 150], "radius": 40},
       "text": {"text": "برای شروع، گوشی را رو به زمین یا میز بگیرید", "size": 44, "color": [255, 255, 255, 255], "align": "center"}}
    ]
  }
}
)SCENE";

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not expanded again and the loop ends. The placeholder must not be empty, since an empty string
// is found at every position.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

std::string arMarkersScene(const std::string& title) {
    std::string s = kArScene;
    // The placeholder is matched together with its quotes because dump() brings its own and
    // escapes the title: a title with quotes in it still yields one valid JSON string.
    replaceAll(s, "\"@TITLE@\"", nlohmann::json(title).dump());
    replaceAll(s, "@BACK@", "reScanARCore.loadscene(asset)");
    // This text goes in raw between the template's quotes, as the back action does, so neither may
    // contain a character that JSON would need escaped.
    replaceAll(s, "@HINT@", "دوربین را رو به تصویر نشانه بگیرید تا کیت روی آن ظاهر شود.");
    return s;
}

}  // namespace shop::seed
