/*
 * Stretches a binary glTF model by editing its vertex data while its meshes and buffer layout stay
 * as they are. The container is split into JSON and binary chunks, and one box around all position
 * accessors gives a scale factor per axis. eachVec3 then walks a copy of the binary chunk to
 * measure the positions, scale them and correct the normals. Last, both chunks are padded and
 * joined under a new header. Input that cannot be handled gives an empty string.
 */
#include "seed/model_resize.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace shop::seed {

namespace {

using json = nlohmann::json;

constexpr std::uint32_t kJson = 0x4E4F534A, kBin = 0x004E4942;
constexpr int kFloat = 5126;

// Reads low byte first; the cast to unsigned char keeps a byte such as 0xFF from spreading its
// sign over the higher bits. The caller makes sure that four bytes exist at `at`.
std::uint32_t read32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The floats of a VEC3 float accessor, each element handed to `f` in place; false when the
// accessor does not lie whole inside the binary chunk.
template <class F>
bool eachVec3(const json& doc, const json& accessor, std::string& bin, F&& f) {
    if (accessor.value("componentType", 0) != kFloat || accessor.value("type", "") != "VEC3") return false;
    if (!accessor.contains("bufferView") || !accessor["bufferView"].is_number_unsigned()) return false;
    const auto& views = doc.at("bufferViews");
    std::size_t vi = accessor["bufferView"].get<std::size_t>();
    if (vi >= views.size()) return false;
    const auto& view = views[vi];
    std::size_t count = accessor.value("count", std::size_t(0));
    std::size_t start = view.value("byteOffset", std::size_t(0)) + accessor.value("byteOffset", std::size_t(0));
    std::size_t stride = view.value("byteStride", std::size_t(12));
    std::size_t viewEnd = view.value("byteOffset", std::size_t(0)) + view.value("byteLength", std::size_t(0));
    if (stride < 12 || viewEnd > bin.size()) return false;
    // The last element needs its 12 bytes but no padding after it: 24 elements at stride 16 take
    // 23 * 16 + 12 = 380 bytes. A count of 0 is tested first, as count - 1 would wrap.
    if (count && (start + (count - 1) * stride + 12 > viewEnd)) return false;
    for (std::size_t k = 0; k < count; ++k) {
        float v[3];
        char* at = bin.data() + start + k * stride;
        // Copied out and back because the address inside the string need not be aligned for a
        // float.
        std::memcpy(v, at, sizeof v);
        f(v);
        std::memcpy(at, v, sizeof v);
    }
    return true;
}

}  // namespace

std::string resizeModel(std::string_view glb, float width, float height, float depth) {
    // Written as a negation so that NaN is refused too.
    if (!(width > 0 && height > 0 && depth > 0)) return {};
    // 28 bytes hold the 12-byte header and two 8-byte chunk headers, so the fixed reads up to
    // offset 20 stay inside.
    if (glb.size() < 28 || read32(glb, 0) != 0x46546C67 || read32(glb, 4) != 2) return {};
    std::size_t jsonLength = read32(glb, 12);
    if (read32(glb, 16) != kJson || 20 + jsonLength + 8 > glb.size()) return {};
    std::size_t binAt = 20 + jsonLength;
    std::size_t binLength = read32(glb, binAt);
    if (read32(glb, binAt + 4) != kBin || binAt + 8 + binLength > glb.size()) return {};
    // With exceptions off, broken JSON gives a discarded value, which the is_object test below
    // turns away.
    json doc = json::parse(std::string(glb.substr(20, jsonLength)), nullptr, false);
    std::string bin(glb.substr(binAt + 8, binLength));
    if (!doc.is_object() || !doc.contains("meshes") || !doc.contains("accessors") || !doc.contains("bufferViews"))
        return {};
    // The size is that of the vertices as stored: a node that moves or scales its mesh
    // would make it another.
    for (const auto& node : doc.value("nodes", json::array()))
        if (node.contains("matrix") || node.contains("translation") || node.contains("rotation") || node.contains("scale") ||
            node.contains("children"))
            return {};

    // Sets, because primitives may share an accessor: scaled once per use, a shared one at factor
    // 2 would grow fourfold.
    std::set<std::size_t> positions, normals;
    auto& accessors = doc["accessors"];
    for (const auto& mesh : doc["meshes"])
        for (const auto& prim : mesh.value("primitives", json::array())) {
            const auto attrs = prim.value("attributes", json::object());
            auto take = [&](const char* name, std::set<std::size_t>& into) {
                if (!attrs.contains(name)) return true;
                if (!attrs[name].is_number_unsigned() || attrs[name].get<std::size_t>() >= accessors.size()) return false;
                into.insert(attrs[name].get<std::size_t>());
                return true;
            };
            if (!take("POSITION", positions) || !take("NORMAL", normals)) return {};
        }
    if (positions.empty()) return {};

    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) lo[i] = std::numeric_limits<float>::max(), hi[i] = std::numeric_limits<float>::lowest();
    for (auto a : positions)
        if (!eachVec3(doc, accessors[a], bin, [&](float* v) {
                for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
            }))
            return {};
    const float want[3] = {width, height, depth};
    float scale[3];
    for (int i = 0; i < 3; ++i) {
        // A flat axis has no extent to divide by. An extent of 0.2 stretched to 0.3 gives the
        // factor 1.5.
        if (!(hi[i] - lo[i] > 1e-6f)) return {};
        scale[i] = want[i] / (hi[i] - lo[i]);
    }
    // Scaling is about the origin, so a base at y = 0 stays there.
    for (auto a : positions) {
        float newLo[3], newHi[3];
        for (int i = 0; i < 3; ++i) newLo[i] = std::numeric_limits<float>::max(), newHi[i] = std::numeric_limits<float>::lowest();
        eachVec3(doc, accessors[a], bin, [&](float* v) {
            for (int i = 0; i < 3; ++i) {
                v[i] *= scale[i];
                newLo[i] = std::min(newLo[i], v[i]), newHi[i] = std::max(newHi[i], v[i]);
            }
        });
        // The stored bounds must follow the moved vertices. An empty accessor keeps its own, since
        // newLo and newHi still hold their starting extremes.
        if (accessors[a].value("count", 0) > 0) {
            accessors[a]["min"] = {newLo[0], newLo[1], newLo[2]};
            accessors[a]["max"] = {newHi[0], newHi[1], newHi[2]};
        }
    }
    // A stretched surface turns its normal the other way: n / s, made unit again.
    for (auto a : normals)
        if (!eachVec3(doc, accessors[a], bin, [&](float* v) {
                // With scale (2, 1, 1) the normal (0.71, 0.71, 0) becomes (0.35, 0.71, 0), then
                // (0.45, 0.89, 0) at unit length.
                float n[3], len = 0;
                for (int i = 0; i < 3; ++i) n[i] = v[i] / scale[i], len += n[i] * n[i];
                len = std::sqrt(len);
                if (len > 0)
                    for (int i = 0; i < 3; ++i) v[i] = n[i] / len;
            }))
            return {};

    // glTF wants chunks to end on a 4-byte boundary, JSON filled with spaces and binary data with
    // zeros.
    std::string text = doc.dump();
    while (text.size() % 4) text += ' ';
    while (bin.size() % 4) bin += '\0';
    std::string out;
    put32(out, 0x46546C67);
    put32(out, 2);
    put32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    put32(out, static_cast<std::uint32_t>(text.size()));
    put32(out, kJson);
    out += text;
    put32(out, static_cast<std::uint32_t>(bin.size()));
    put32(out, kBin);
    out += bin;
    return out;
}

}  // namespace shop::seed
