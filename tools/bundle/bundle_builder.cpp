/*
 * Turns a set of named files into a reproducible zip with a JSON index, plus a text manifest
 * carrying the size and hash of that zip. A folder walk gathers the files and hands them to the
 * in-memory build, which sorts and checks them, settles scenes and main asset, then writes index,
 * archive and manifest in that order, since each needs the one before. Errors travel as text in
 * the result, not as exceptions, and the final write to disk refuses a result that carries one.
 */
#include "tools/bundle/bundle_builder.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/archive/zip_reader.h"
#include "platform/bundle_format/asset_kind.h"

namespace tools::bundle {

namespace fs = std::filesystem;
namespace pb = platform::bundles;

namespace {

// Compressing pictures and Ogg clips again gains nothing.
bool storeOnly(pb::AssetKind k, const std::string& path) {
    // WAV falls under the same kind but does shrink, so the extension decides for audio. The match
    // is case-sensitive: a clip named ".OGG" is deflated, which costs time but changes no content.
    return k == pb::AssetKind::Texture || (k == pb::AssetKind::Audio && path.ends_with(".ogg"));
}

// Builds the zip in memory; `stored` runs parallel to `entries`, one flag for each. An empty
// return means failure, with the reason in `error`. The entry data is borrowed, so the strings
// must outlive the call.
std::string zipAll(const std::vector<std::pair<std::string, const std::string*>>& entries,
                   const std::vector<bool>& stored, std::string& error) {
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!out) return error = "cannot make an archive", std::string();
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &zerr);
    zip_error_fini(&zerr);
    if (!z) {
        zip_source_free(out);
        return error = "cannot make an archive", std::string();
    }
    // A successful open hands `out` to the archive, and zip_close would free it. This extra
    // reference keeps the buffer readable afterwards, and is why each later exit frees `out` once.
    zip_source_keep(out);
    constexpr time_t kFixedTime = 1704067200;  // a fixed date keeps the bytes, and so the hash, stable
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, data] = entries[i];
        // The last 0 leaves ownership of the bytes with the caller. libzip reads them during
        // zip_close, not here.
        zip_source_t* s = zip_source_buffer(z, data->data(), data->size(), 0);
        zip_int64_t idx = s ? zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // A source belongs to the archive only once it has been added, so a failed add leaves
            // it to be freed here.
            if (s) zip_source_free(s);
            error = "cannot add " + name;
            zip_discard(z);
            zip_source_free(out);
            return {};
        }
        auto u = static_cast<zip_uint64_t>(idx);
        zip_set_file_compression(z, u, stored[i] ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(z, u, kFixedTime, 0);
        // The Unix mode sits in the upper 16 bits: octal 0100644, a regular file with rw-r--r--,
        // is 0x81A4 and becomes 0x81A40000. Using one mode for every entry keeps the source files'
        // permissions out of the bytes.
        zip_file_set_external_attributes(z, u, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(0100644) << 16);
    }
    if (zip_close(z) != 0) {
        // A failed close leaves the archive open, so its message can still be read before the
        // discard.
        error = std::string("cannot write the archive: ") + zip_strerror(z);
        zip_discard(z);
        zip_source_free(out);
        return {};
    }
    std::string bytes;
    if (zip_source_open(out) == 0) {
        zip_source_seek(out, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(out);
        zip_source_seek(out, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            // A short read drops everything, so a truncated archive is reported as an error
            // instead of being hashed.
            if (zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size)) != size) bytes.clear();
        }
        zip_source_close(out);
    }
    zip_source_free(out);
    if (bytes.empty()) error = "cannot read the archive back";
    return bytes;
}

}  // namespace

Built build(std::vector<SourceFile> files, const BuildOptions& options) {
    Built b;
    if (sodium_init() < 0) return b.error = "libsodium did not start", b;
    // Sorting makes the result independent of the order of the input. It must come before the loop
    // below, because the items keep pointers into `files`.
    std::sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return x.path < y.path; });
    struct Item {
        const SourceFile* file;
        pb::AssetKind kind;
    };
    std::vector<Item> items;
    for (const auto& f : files) {
        // Skipping an existing index lets the contents of an unpacked bundle be built again
        // without two entries of that name.
        if (f.path == pb::kIndexName) continue;  // the index is ours to write
        if (auto why = platform::archive::unsafeNameReason(f.path); !why.empty())
            return b.error = f.path + ": " + why, b;
        auto kind = pb::sniffKind(f.path, f.bytes);
        if (!kind) return b.error = f.path + ": not a scene, binary glTF model, PNG/JPEG texture or WAV/Ogg clip", b;
        items.push_back({&f, *kind});
    }
    auto findItem = [&](const std::string& p) -> const Item* {
        for (const auto& i : items)
            if (i.file->path == p) return &i;
        return nullptr;
    };
    std::vector<std::string> scenes = options.scenes;
    if (scenes.empty())
        for (const auto& i : items)
            if (i.kind == pb::AssetKind::Scene) scenes.push_back(i.file->path);
    if (scenes.empty()) return b.error = "a bundle needs at least one scene", b;
    // A caller's list keeps its order. Scene files left out of it are still packed and listed as
    // assets.
    for (const auto& s : scenes) {
        const Item* i = findItem(s);
        if (!i || i->kind != pb::AssetKind::Scene) return b.error = s + ": no such scene", b;
    }
    std::string main = options.mainAsset;
    if (main.empty())
        for (const auto& i : items)
            if (i.kind == pb::AssetKind::Model) {
                main = i.file->path;
                break;
            }
    // A main asset named by the caller may be of any accepted kind. With none named and no model
    // present, `main` stays empty and the assets keep their path order.
    if (!main.empty() && !findItem(main)) return b.error = main + ": no such asset", b;

    // The main asset comes first among the assets, so "the first asset" is the model.
    std::vector<const Item*> ordered;
    if (const Item* m = main.empty() ? nullptr : findItem(main)) ordered.push_back(m);
    for (const auto& i : items)
        if (i.file->path != main) ordered.push_back(&i);

    // The ordered variant keeps keys in insertion order, so this sequence is part of the archive's
    // bytes and of its hash.
    nlohmann::ordered_json index;
    index["format"] = pb::kFormatVersion;
    index["scenes"] = scenes;
    index["main_asset"] = main;
    index["assets"] = nlohmann::ordered_json::array();
    for (const Item* i : ordered) index["assets"].push_back({{"name", i->file->path}, {"kind", pb::kindName(i->kind)}});
    const std::string indexText = index.dump(2) + "\n";

    std::vector<std::pair<std::string, const std::string*>> entries{{pb::kIndexName, &indexText}};
    std::vector<bool> stored{false};
    for (const Item* i : ordered) {
        entries.emplace_back(i->file->path, &i->file->bytes);
        stored.push_back(storeOnly(i->kind, i->file->path));
    }
    b.archive = zipAll(entries, stored, b.error);
    if (!b.error.empty()) return b;

    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(b.archive.data()), b.archive.size(),
                       nullptr, 0);
    // 16 hash bytes give 32 digits, and the 33rd place holds the terminating zero.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    b.hashHex = hex;
    // The client reads the hash from the sixth line, after its first colon.
    b.manifest = "ManifestFileVersion: 1\n"
                 "BundleFormat: " + std::to_string(pb::kFormatVersion) + "\n"
                 "Size: " + std::to_string(b.archive.size()) + "\n"
                 "Content:\n"
                 "  Algorithm: blake2b-128\n"
                 "  Hash: " + b.hashHex + "\n"
                 "Scenes:\n";
    for (const auto& s : scenes) b.manifest += "- " + s + "\n";
    b.manifest += "Assets:\n";
    for (const Item* i : ordered) b.manifest += "- " + i->file->path + " (" + pb::kindName(i->kind) + ")\n";
    return b;
}

Built buildFolder(const fs::path& folder, const BuildOptions& options) {
    std::vector<SourceFile> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The status of the link itself is needed here; a followed link would look like an
        // ordinary file and pass the check below.
        const auto st = it->symlink_status(ec);
        if (fs::is_symlink(st)) {
            Built b;
            b.error = it->path().string() + ": links cannot go into a bundle";
            return b;
        }
        if (!fs::is_regular_file(st)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // Paths are stored relative to the folder with forward slashes: with folder "shop",
        // "shop/models/chair.glb" becomes "models/chair.glb".
        files.push_back({fs::relative(it->path(), folder).generic_string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    if (ec) {
        Built b;
        b.error = "cannot read " + folder.string() + ": " + ec.message();
        return b;
    }
    return build(std::move(files), options);
}

std::string writeBuilt(const Built& b, const fs::path& out) {
    if (!b.error.empty()) return b.error;
    auto put = [](const fs::path& p, const std::string& bytes) {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << bytes;
        // Flushing before the test brings out errors in buffered data, which the destructor would
        // swallow.
        return static_cast<bool>(f.flush());
    };
    fs::path manifest = out;
    // Appends to the full name and keeps the extension: "shop.zip" gives "shop.zip.manifest".
    manifest += ".manifest";
    if (!put(out, b.archive)) return "cannot write " + out.string();
    if (!put(manifest, b.manifest)) return "cannot write " + manifest.string();
    return {};
}

}  // namespace tools::bundle
