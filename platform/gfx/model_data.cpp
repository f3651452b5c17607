/*
 * Turns a glTF document, from a file or from bytes in memory, into ModelData: RGBA images,
 * materials, and triangle parts whose vertices already have their nodes' transforms applied. Both
 * loaders give the parser callbacks that confine file access and limit images, check the chunk
 * table of binary data first, turn the parser's exceptions into errors and pass the document to
 * convert. Budget reservations travel from the image callback through Textures into the images
 * they pay for. A failed load returns null with an error that starts with the file or model name.
 */
#include "platform/gfx/model_data.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/pictures/decode.h"

namespace platform::gfx {

namespace {

// The largest picture let through, 8192 x 8192 at 4 bytes a pixel, reserves 256 MiB.
constexpr int kMaxImageSide = 8192;
// 4,194,304 elements in one accessor; an index list may hold three times as many.
constexpr std::size_t kMaxVertices = 4u << 20;

// File access for tinygltf that refuses anything outside the model's folder.
struct Jail {
    // Has to be in canonical form, because inside compares it part by part with a canonical path.
    std::filesystem::path root;
    bool inside(const std::string& file) const {
        std::error_code ec;
        // Resolves ".." and symbolic links before the comparison, so neither can lead out of the
        // folder unnoticed. The weak form also takes paths whose last parts do not exist.
        auto canon = std::filesystem::weakly_canonical(file, ec);
        if (ec) return false;
        auto rel = canon.lexically_relative(root);
        // With root /m, /m/a.png gives a.png and is inside, while /n/a.png gives ../n/a.png and is
        // not. An empty result means no relative path exists.
        return !rel.empty() && *rel.begin() != "..";
    }
};

// A file outside is reported as there, so that reading it fails with a clear refusal.
bool jailExists(const std::string& file, void* user) {
    return !static_cast<Jail*>(user)->inside(file) || tinygltf::FileExists(file, nullptr);
}
// The name is kept as written: no home folder or variable is expanded in it.
std::string jailExpand(const std::string& file, void*) { return file; }
bool jailRead(std::vector<unsigned char>* out, std::string* err, const std::string& file, void* user) {
    if (!static_cast<Jail*>(user)->inside(file)) {
        if (err) *err += "refused to read " + file + " outside the model folder\n";
        return false;
    }
    return tinygltf::ReadWholeFile(out, err, file, nullptr);
}
// Loading has nothing to write, so each request is refused.
bool noWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// What the texture reader keeps between images: the budget and the pixels reserved in it.
struct Textures {
    pictures::PictureBudget* budget = nullptr;
    // Filled by imageLoader, and moved out by convert into the image of the same index.
    std::map<int, pictures::PictureBudget::Reservation> held;  // by image index
};

// A texture is judged by the size its header claims before any of it is decoded: a small
// file can claim a picture of gigabytes.
bool imageLoader(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int w, int h,
                 const unsigned char* bytes, int size, void* user) {
    auto& textures = *static_cast<Textures*>(user);
    const auto claimed = pictures::headerSize(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(size)));
    if (claimed.width <= 0 || claimed.height <= 0) {
        if (err) *err += "image " + std::to_string(index) + " is not a PNG or JPEG picture\n";
        return false;
    }
    if (claimed.width > kMaxImageSide || claimed.height > kMaxImageSide) {
        if (err)
            *err += "image " + std::to_string(index) + " of " + std::to_string(claimed.width) + " x " +
                    std::to_string(claimed.height) + " is too large\n";
        return false;
    }
    // Four bytes a pixel whatever the file's channels, because convert stores RGBA. Both sides are
    // at most 8192 here, so the product cannot wrap.
    const std::size_t pixels = std::size_t(claimed.width) * std::size_t(claimed.height) * 4;
    pictures::PictureBudget::Reservation reserved;
    // Reserved before decoding, so that a spent budget stops the picture before its memory is
    // taken. The reservation stays local until the end, and the failure returns below do not
    // record it. Without a budget nothing is counted and the picture may load.
    if (textures.budget && !(reserved = textures.budget->reserve(pixels))) {
        if (err) *err += "image " + std::to_string(index) + ": the picture budget is spent\n";
        return false;
    }
    // The last argument is where tinygltf looks for its own options, so the Textures object must
    // not be passed on.
    if (!tinygltf::LoadImageData(image, index, err, warn, w, h, bytes, size, nullptr)) return false;
    // The limit and the reservation were worked out from the header's size, so they hold only if
    // the decoded picture has that size.
    if (image->width != claimed.width || image->height != claimed.height) {
        if (err) *err += "image " + std::to_string(index) + " is not the size its header says\n";
        return false;
    }
    if (reserved) textures.held[index] = std::move(reserved);
    return true;
}

// A full matrix takes precedence over the separate parts; glTF and glm both store it by columns,
// so it is copied in order. Otherwise the result is translation * rotation * scale, which scales a
// point first: x = 1 with scale 2 and translation 5 lands at 7.
glm::mat4 nodeMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
        return m;
    }
    glm::mat4 m(1);
    if (n.translation.size() == 3)
        m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF stores the quaternion as x, y, z, w, while glm's constructor takes w first.
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                      static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// Where an accessor's elements lie: `count` of `elem` bytes, `stride` apart, from
// `first`. Every offset and count comes from the file, so none is added or multiplied
// where it could wrap: each is compared with what is left of the view or buffer first.
struct Elements {
    const unsigned char* first = nullptr;
    std::size_t stride = 0, count = 0;
};

// False, with `fault` set, when the elements do not lie inside their view and buffer.
bool elementsOf(const tinygltf::Model& m, int accessorIndex, std::size_t elem, Elements& out, std::string& fault) {
    // The indices are used as they are, so callers must have passed hasView first.
    const auto& a = m.accessors[std::size_t(accessorIndex)];
    const auto& v = m.bufferViews[std::size_t(a.bufferView)];
    const auto& buf = m.buffers[std::size_t(v.buffer)].data;
    // A stride of 0 means the elements are packed one after another.
    const std::size_t stride = v.byteStride ? v.byteStride : elem;
    // The order matters: each test makes sure that a later subtraction cannot go below zero. With
    // a view of 100 bytes, offset 4 and packed elements of 12, (100 - 4 - 12) / 12 = 7, so a count
    // of up to 8 fits. A count of 0 would wrap in count - 1; both callers deal with it before they
    // call.
    const bool inside = v.byteOffset <= buf.size() && v.byteLength <= buf.size() - v.byteOffset &&
                        a.byteOffset <= v.byteLength && elem <= v.byteLength - a.byteOffset && stride >= elem &&
                        a.count - 1 <= (v.byteLength - a.byteOffset - elem) / stride;
    if (!inside) {
        fault = "accessor " + std::to_string(accessorIndex) + " reaches outside its buffer";
        return false;
    }
    out.first = buf.data() + v.byteOffset + a.byteOffset;
    out.stride = stride;
    out.count = a.count;
    return true;
}

// The accessor's view and buffer exist.
bool hasView(const tinygltf::Model& m, int accessorIndex) {
    if (accessorIndex < 0 || accessorIndex >= int(m.accessors.size())) return false;
    const auto& a = m.accessors[std::size_t(accessorIndex)];
    // An accessor may have no view at all, which tinygltf marks with -1; it is refused here like
    // an index past the end.
    if (a.bufferView < 0 || a.bufferView >= int(m.bufferViews.size())) return false;
    const auto& v = m.bufferViews[std::size_t(a.bufferView)];
    return v.buffer >= 0 && v.buffer < int(m.buffers.size());
}

// Float attributes of `count` elements of `comps` components; false when the accessor
// is not plain floats, and false with `fault` set when it points outside its buffer.
bool readFloats(const tinygltf::Model& m, int accessorIndex, int comps, std::vector<float>& out, std::string& fault) {
    if (!hasView(m, accessorIndex)) return false;
    const auto& a = m.accessors[std::size_t(accessorIndex)];
    // Attributes stored as integers are not converted. The caller gets false without a fault: such
    // positions cost only their part, not the model.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.normalized) return false;
    if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)) != comps) return false;
    // Checked before the resize, so that a count from the file cannot ask for unlimited memory,
    // and so that elementsOf does not see a zero.
    if (a.count == 0 || a.count > kMaxVertices) return false;
    const std::size_t elem = sizeof(float) * std::size_t(comps);
    Elements e;
    if (!elementsOf(m, accessorIndex, elem, e, fault)) return false;
    out.resize(e.count * std::size_t(comps));
    // Copied rather than read through a float pointer, because the file's offsets need not be
    // aligned for floats.
    for (std::size_t i = 0; i < e.count; ++i) std::memcpy(&out[i * std::size_t(comps)], e.first + i * e.stride, elem);
    return true;
}

bool readIndices(const tinygltf::Model& m, int accessorIndex, std::size_t vertexCount, std::vector<std::uint32_t>& out,
                 std::string& fault) {
    // Without an index accessor the vertices are taken in order: 6 vertices give 0 to 5, two
    // triangles.
    if (accessorIndex < 0) {
        out.resize(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) out[i] = static_cast<std::uint32_t>(i);
        return true;
    }
    if (!hasView(m, accessorIndex)) return false;
    const auto& a = m.accessors[std::size_t(accessorIndex)];
    int size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
               : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
               : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                            : 0;
    // Size 0 stands for a component type other than the three unsigned ones accepted for indices.
    if (!size || a.count > kMaxVertices * 3) return false;
    // An empty list is accepted and leaves out as it was; it must not reach elementsOf, which
    // takes one from the count.
    if (a.count == 0) return true;
    Elements e;
    if (!elementsOf(m, accessorIndex, std::size_t(size), e, fault)) return false;
    out.resize(e.count);
    for (std::size_t i = 0; i < e.count; ++i) {
        std::uint32_t x = 0;
        std::memcpy(&x, e.first + i * e.stride, std::size_t(size));  // little endian, as glTF is
        // An index past the last vertex would make drawing read outside the vertex data, so the
        // list is refused and the caller drops the part.
        if (x >= vertexCount) return false;
        out[i] = x;
    }
    return true;
}

// The parser throws on some malformed documents (an index into an empty list): a
// refusal like any other, never an end of the app.
template <class Load>
bool parsed(std::string& err, Load load) {
    try {
        return load();
    } catch (const std::exception& e) {
        err = std::string("malformed glTF document: ") + e.what();
        return false;
    }
}

// The chunk table of a binary glTF, checked before the parser reads it: the header, then
// a JSON chunk and an optional BIN chunk, each an 8-byte header and its data, all inside
// the length the header states and the bytes there are. The parser takes a BIN chunk
// whose length counts its own header and reads past the end; "" when the table holds.
std::string glbLayoutFault(const std::uint8_t* bytes, std::size_t size) {
    // Reads four bytes, lowest first, on a machine of either byte order. It checks nothing: the
    // tests around each call make sure that at + 4 lies within the bytes.
    auto u32 = [bytes](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    };
    // 20 bytes are the 12-byte header and one 8-byte chunk header. The size is tested first, so
    // memcmp does not read past a shorter input.
    if (size < 20 || std::memcmp(bytes, "glTF", 4) != 0) return "not a binary glTF model";
    if (u32(4) != 2) return "binary glTF version " + std::to_string(u32(4)) + " is not 2";
    const std::size_t length = u32(8);
    if (length > size) return "the binary glTF is shorter than its header says";
    constexpr std::uint32_t kJson = 0x4E4F534A, kBin = 0x004E4942;
    std::size_t at = 12;
    // Chunks after the second may be of any type, but their lengths are still checked.
    for (int chunk = 0; at < length; ++chunk) {
        if (length - at < 8) return "a binary glTF chunk header is cut short";
        const std::size_t dataLength = u32(at), type = u32(at + 4);
        // Compared by subtraction so that nothing wraps: the test above left at least 8 bytes.
        // With a length of 100 and the chunk at 12, its data may take up to 80.
        if (dataLength > length - at - 8) return "a binary glTF chunk runs past the end of the file";
        if (chunk == 0 && type != kJson) return "the first binary glTF chunk is not JSON";
        if (chunk == 1 && type != kBin) return "the second binary glTF chunk is not BIN";
        at += 8 + dataLength;
    }
    // at is still 12 only when the stated length is 12 or less and the loop did not run.
    return at == 12 ? "the binary glTF holds no JSON chunk" : "";
}

}  // namespace

// The first match wins when names repeat; -1 means there is none.
int ModelData::imageNamed(const std::string& name) const {
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i].name == name) return int(i);
    return -1;
}

// Searches like imageNamed; its -1 is also what a part without a material holds.
int ModelData::materialNamed(const std::string& name) const {
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return int(i);
    return -1;
}

namespace {
// Declared ahead because both loaders call it. The unnamed namespace makes this the same function
// as the definition further down.
std::shared_ptr<const ModelData> convert(const tinygltf::Model& m, const std::string& name, std::string& error,
                                         Textures& textures);
}

std::shared_ptr<const ModelData> loadModel(const std::filesystem::path& file, std::string& error,
                                           pictures::PictureBudget* budget) {
    std::error_code ec;
    Jail jail{std::filesystem::weakly_canonical(file, ec).parent_path()};
    tinygltf::TinyGLTF loader;
    // The loader keeps only pointers to jail and textures, so both must live until the parse is
    // done.
    loader.SetFsCallbacks({&jailExists, &jailExpand, &jailRead, &noWrite, &jail});
    Textures textures{budget, {}};
    loader.SetImageLoader(&imageLoader, &textures);
    tinygltf::Model m;
    std::string err, warn;
    bool ok = false;
    // Only the exact extension .glb takes the binary path; other names are read as JSON text.
    if (file.extension() == ".glb") {
        std::vector<unsigned char> bytes;
        if (!tinygltf::ReadWholeFile(&bytes, &err, file.string(), nullptr)) {
            error = file.string() + ": " + err;
            return nullptr;
        }
        if (auto fault = glbLayoutFault(bytes.data(), bytes.size()); !fault.empty()) {
            error = file.string() + ": " + fault;
            return nullptr;
        }
        // The parser takes the size as an unsigned int, so a larger file is turned away before the
        // cast could cut its size down. Relative names in the document are looked up from the
        // file's own folder.
        ok = bytes.size() <= 0xffffffffu && parsed(err, [&] {
                 return loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(),
                                                    static_cast<unsigned int>(bytes.size()), file.parent_path().string());
             });
    } else {
        ok = parsed(err, [&] { return loader.LoadASCIIFromFile(&m, &err, &warn, file.string()); });
    }
    if (!ok) {
        // A refusal may come without a text from the parser, as the size test above does, so a
        // general one stands in.
        error = file.string() + ": " + (err.empty() ? "not a glTF model" : err);
        return nullptr;
    }
    return convert(m, file.string(), error, textures);
}

std::shared_ptr<const ModelData> loadModelFromMemory(const std::vector<std::uint8_t>& glb, const std::string& name,
                                                     std::string& error, pictures::PictureBudget* budget) {
    // No folder: every outside file is refused.
    Jail jail{std::filesystem::path("/nonexistent-model-folder")};
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&jailExists, &jailExpand, &jailRead, &noWrite, &jail});
    Textures textures{budget, {}};
    loader.SetImageLoader(&imageLoader, &textures);
    // Has to come before the parse, which relies on the chunk lengths being right.
    if (auto fault = glbLayoutFault(glb.data(), glb.size()); !fault.empty()) {
        error = name + ": " + fault;
        return nullptr;
    }
    tinygltf::Model m;
    std::string err, warn;
    if (glb.size() > 0xffffffffu || !parsed(err, [&] {
            return loader.LoadBinaryFromMemory(&m, &err, &warn, glb.data(), static_cast<unsigned int>(glb.size()), "");
        })) {
        error = name + ": " + (err.empty() ? "not a binary glTF model" : err);
        return nullptr;
    }
    return convert(m, name, error, textures);
}

namespace {

// Works in a fixed order: images, then materials, then the nodes' meshes. Materials check their
// image index against the images already converted, and parts check their material index in the
// same way, so neither step can move ahead.
std::shared_ptr<const ModelData> convert(const tinygltf::Model& m, const std::string& name, std::string& error,
                                         Textures& textures) {
    auto out = std::make_shared<ModelData>();
    for (std::size_t index = 0; index < m.images.size(); ++index) {
        const auto& img = m.images[index];
        ModelData::Image im;
        // The reservation moves into the image, so the budget counts these pixels for as long as
        // the image keeps it.
        if (auto held = textures.held.find(int(index)); held != textures.held.end()) im.held = std::move(held->second);
        im.name = img.name.empty() ? img.uri : img.name;
        if (img.bits != 8 || img.component < 1 || img.component > 4 || img.width <= 0 || img.height <= 0 ||
            img.image.size() < std::size_t(img.width) * img.height * img.component) {
            out->images.push_back(std::move(im));  // kept so indices hold; drawn white
            continue;
        }
        im.width = img.width;
        im.height = img.height;
        im.rgba.resize(std::size_t(img.width) * img.height * 4);
        for (std::size_t i = 0, n = std::size_t(img.width) * img.height; i < n; ++i) {
            const unsigned char* s = &img.image[i * img.component];
            unsigned char* d = &im.rgba[i * 4];
            // One channel is grey, two are grey and alpha, three RGB, four RGBA. The grey pixel 90
            // with alpha 128 becomes 90, 90, 90, 128; without an alpha channel the pixel is
            // opaque.
            d[0] = s[0];
            d[1] = img.component >= 3 ? s[1] : s[0];
            d[2] = img.component >= 3 ? s[2] : s[0];
            d[3] = img.component == 4 ? s[3] : img.component == 2 ? s[1] : 255;
        }
        out->images.push_back(std::move(im));
    }
    for (auto& mat : m.materials) {
        ModelData::Material mm;
        mm.name = mat.name;
        auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) mm.color = glm::vec4(f[0], f[1], f[2], f[3]);
        // An unknown mode reads as the default, as the format's readers are told to.
        if (mat.alphaMode == "MASK") mm.alphaMode = ModelData::AlphaMode::Mask;
        else if (mat.alphaMode == "BLEND") mm.alphaMode = ModelData::AlphaMode::Blend;
        // A negative or non-finite cutoff leaves the default in place.
        if (std::isfinite(mat.alphaCutoff) && mat.alphaCutoff >= 0) mm.alphaCutoff = static_cast<float>(mat.alphaCutoff);
        mm.doubleSided = mat.doubleSided;
        // The material names a texture and the texture names an image. If either index is out of
        // range, the material keeps its default image value.
        int t = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (t >= 0 && t < int(m.textures.size())) {
            int src = m.textures[t].source;
            if (src >= 0 && src < int(out->images.size())) mm.image = src;
        }
        out->materials.push_back(std::move(mm));
    }

    // The bounds start inverted, so the first vertex sets both corners.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    std::string fault;  // an accessor outside its buffer: the whole model is refused
    // A std::function, so that the lambda can call itself for the children. The depth limit ends
    // the descent when children form a loop. A node reached from two parents is converted once for
    // each, with its own transform.
    std::function<void(int, const glm::mat4&, int)> visit = [&](int ni, const glm::mat4& parent, int depth) {
        if (ni < 0 || ni >= int(m.nodes.size()) || depth > 64) return;
        const auto& node = m.nodes[ni];
        glm::mat4 world = parent * nodeMatrix(node);
        // The inverse transpose keeps normals perpendicular to their surface under uneven scaling:
        // with x scaled by 2, the normal (1, 1, 0) becomes (0.5, 1, 0) and is normalised below.
        glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(world)));
        if (node.mesh >= 0 && node.mesh < int(m.meshes.size())) {
            for (auto& prim : m.meshes[node.mesh].primitives) {
                // tinygltf gives -1 for a mode that was not set, and the format's default is
                // triangles.
                if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
                auto pos = prim.attributes.find("POSITION");
                if (pos == prim.attributes.end()) continue;
                std::vector<float> p, n, uv;
                if (!readFloats(m, pos->second, 3, p, fault)) continue;
                std::size_t count = p.size() / 3;
                // Normals of another type or count are dropped and the part is still drawn; the
                // texture coordinates below are treated alike. If the accessor reaches outside its
                // buffer, though, fault is set and the whole model is refused at the end.
                if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end())
                    if (!readFloats(m, it->second, 3, n, fault) || n.size() != p.size()) n.clear();
                if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end())
                    if (!readFloats(m, it->second, 2, uv, fault) || uv.size() != count * 2) uv.clear();
                ModelData::Part part;
                // A list that does not divide into whole triangles drops the part.
                if (!readIndices(m, prim.indices, count, part.indices, fault) || part.indices.size() % 3) continue;
                part.material = prim.material >= 0 && prim.material < int(out->materials.size()) ? prim.material : -1;
                // Eight floats a vertex: position, normal, then texture coordinates, so vertex 2
                // starts at float 16.
                part.vertices.resize(count * 8);
                for (std::size_t i = 0; i < count; ++i) {
                    glm::vec3 wp = glm::vec3(world * glm::vec4(p[i * 3], p[i * 3 + 1], p[i * 3 + 2], 1));
                    // Without normals each vertex points straight up, whatever the node's
                    // rotation.
                    glm::vec3 wn = n.empty() ? glm::vec3(0, 1, 0)
                                             : glm::normalize(normalMat * glm::vec3(n[i * 3], n[i * 3 + 1], n[i * 3 + 2]));
                    lo = glm::min(lo, wp);
                    hi = glm::max(hi, wp);
                    float* v = &part.vertices[i * 8];
                    v[0] = wp.x, v[1] = wp.y, v[2] = wp.z, v[3] = wn.x, v[4] = wn.y, v[5] = wn.z;
                    v[6] = uv.empty() ? 0 : uv[i * 2];
                    v[7] = uv.empty() ? 0 : uv[i * 2 + 1];
                }
                out->parts.push_back(std::move(part));
            }
        }
        for (int c : node.children) visit(c, world, depth + 1);
    };
    // When the document names no default scene, the first one is shown.
    int sceneIndex = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (sceneIndex < int(m.scenes.size())) {
        for (int root : m.scenes[sceneIndex].nodes) visit(root, glm::mat4(1), 0);
    } else {
        // No scene: every node that is nobody's child is a root.
        std::vector<bool> child(m.nodes.size(), false);
        for (auto& n : m.nodes)
            for (int c : n.children)
                if (c >= 0 && c < int(child.size())) child[std::size_t(c)] = true;
        for (std::size_t i = 0; i < m.nodes.size(); ++i)
            if (!child[i]) visit(int(i), glm::mat4(1), 0);
    }
    // Tested before the parts, because other parts may have been read without trouble. The walk
    // goes on after a fault, so the text names the last one found.
    if (!fault.empty()) {
        error = name + ": " + fault;
        return nullptr;
    }
    // Reached, for example, when the primitives are all lines or points.
    if (out->parts.empty()) {
        error = name + ": the model holds no triangles";
        return nullptr;
    }
    // At least one part exists here, and readFloats refuses empty positions, so the starting
    // values have met at least one vertex.
    out->boundsMin = lo;
    out->boundsMax = hi;
    return out;
}

}  // namespace

}  // namespace platform::gfx
