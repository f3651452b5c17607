/*
 * Judges zip archives and unpacks them through libzip, into memory or into a folder. Walker holds
 * the rules common to both: it opens the archive, checks each entry's name and kind, then inflates
 * the entries one after another and hands their bytes to three callbacks. readArchive() points
 * those callbacks at a list of entries, while extractWith() points them at an Extraction, which
 * writes staged files and renames them at the end. Errors travel as strings: empty means go on,
 * and a reason stops the walk and goes back to the caller.
 */
#include "platform/archive/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include <spdlog/spdlog.h>

namespace platform::archive {

namespace fs = std::filesystem;

std::string unsafeNameReason(std::string_view name) {
    if (name.empty()) return "an entry without a name";
    if (name.front() == '/') return "an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "a drive letter";
    for (unsigned char c : name) {
        if (c == '\\') return "a backslash";
        if (c < 0x20 || c == 0x7f) return "a control character";
    }
    std::size_t start = 0;
    // Running up to and including size() gives a name with a trailing slash one last empty
    // segment. "a/b/" yields "a", "b" and then "" at position 4, which equals the size and passes;
    // "a//b" yields "" ending at 2 of 4 and is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg == "..") return "a \"..\" segment";
        // An empty segment is only allowed as the trailing slash of a directory.
        if (seg.empty() && end != name.size()) return "an empty path segment";
        start = end + 1;
    }
    return {};
}

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The entry's file type as recorded by a Unix archiver; 0 when it recorded none.
unsigned unixType(zip_t* z, zip_uint64_t i) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(z, i, 0, &opsys, &attr) != 0) return 0;
    if (opsys != ZIP_OPSYS_UNIX) return 0;
    // A Unix archiver keeps the file mode in the upper 16 bits of the attributes; masking with
    // S_IFMT leaves only the type, so mode 0100644 gives S_IFREG.
    return (attr >> 16) & S_IFMT;
}

// A name already judged safe: its first segment must be one of `folders` (none given: any).
bool insideAllowedFolder(std::string_view name, const std::vector<std::string>& folders) {
    if (folders.empty()) return true;
    const auto slash = name.find('/');
    if (slash == std::string_view::npos) return false;  // a file at the top
    const std::string_view first = name.substr(0, slash);
    return std::find(folders.begin(), folders.end(), first) != folders.end();
}

// Drives the callbacks in a fixed order: begin, the chunks, then end for a file, and begin alone
// for a directory. Each returns an empty string to go on or a reason that ends the walk at once,
// so end is not called for an entry that failed. The limits are held by reference and must outlive
// the walker.
struct Walker {
    const Limits& limits;
    // Called once per entry before its bytes, then per chunk; returning false stops.
    std::function<std::string(const std::string& name, bool directory)> begin;
    std::function<std::string(const char* data, std::size_t n)> chunk;
    std::function<std::string()> end;

    std::string run(std::string_view bytes) {
        // libzip takes an empty input for an empty archive; an archive has at least its end record.
        if (bytes.size() < 22) return "not a zip archive (too short)";
        zip_error_t zerr;
        zip_error_init(&zerr);
        // The 0 means libzip does not take over the buffer, so `bytes` must stay alive until the
        // walk is over.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
        return open(src, zerr);
    }

    // Straight from the file: libzip reads only the directory and the entries' bytes as
    // they are inflated, so a large archive never sits in memory whole.
    std::string runFile(const fs::path& file) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec) return "cannot read " + file.string();
        if (size < 22) return "not a zip archive (too short)";
        zip_error_t zerr;
        zip_error_init(&zerr);
        zip_source_t* src = zip_source_file_create(file.c_str(), 0, -1, &zerr);
        return open(src, zerr);
    }

    // Settles who frees the source: a successful open hands it to the archive, and ZipPtr releases
    // both; after a failed open it is still ours and must be freed here. zerr is finished on each
    // path, but only after its text has been copied into the message.
    std::string open(zip_source_t* src, zip_error_t& zerr) {
        if (!src) {
            zip_error_fini(&zerr);
            return "not a zip archive";
        }
        ZipPtr z(zip_open_from_source(src, ZIP_RDONLY, &zerr));
        if (!z) {
            zip_source_free(src);
            std::string why = std::string("not a zip archive (") + zip_error_strerror(&zerr) + ")";
            zip_error_fini(&zerr);
            return why;
        }
        zip_error_fini(&zerr);
        return walk(z.get());
    }

    std::string walk(zip_t* zip) {
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        if (count < 0) return "not a zip archive";
        if (static_cast<std::uint64_t>(count) > limits.maxEntries)
            return "too many entries (" + std::to_string(count) + ", at most " + std::to_string(limits.maxEntries) + ")";

        // Every name and kind is judged before a single byte is unpacked.
        std::set<std::string> seen;
        std::vector<std::string> names;
        for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
            const char* raw = zip_get_name(zip, i, ZIP_FL_ENC_GUESS);
            if (!raw) return "an entry without a name";
            std::string name = raw;
            if (auto why = unsafeNameReason(name); !why.empty()) return "entry \"" + name + "\": " + why;
            if (!insideAllowedFolder(name, limits.onlyInto)) return "entry \"" + name + "\": outside the folders it may fill";
            // Type 0 means no Unix type was recorded and passes; otherwise only regular files and
            // directories are let through.
            const unsigned type = unixType(zip, i);
            if (type == S_IFLNK) return "entry \"" + name + "\": a link";
            if (type != 0 && type != S_IFREG && type != S_IFDIR) return "entry \"" + name + "\": not a plain file";
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(zip, i, 0, &st) != 0) return "entry \"" + name + "\": unreadable";
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
                return "entry \"" + name + "\": encrypted";
            // The trailing slash is dropped for the comparison, so a file "a" and a folder "a/"
            // count as the same name. back() needs a non-empty name, which the name check above
            // ensures.
            std::string key = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
            if (!seen.insert(key).second) return "entry \"" + name + "\": appears twice";
            names.push_back(std::move(name));
        }

        std::uint64_t total = 0;
        std::vector<char> buf(64 * 1024);
        // Position i in `names` is also the entry's index in the archive, because the first pass
        // either adds exactly one name per entry or returns.
        for (zip_uint64_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            const bool dir = name.back() == '/';
            if (auto err = begin(name, dir); !err.empty()) return err;
            if (dir) continue;
            zip_stat_t st;
            zip_stat_init(&st);
            zip_stat_index(zip, i, 0, &st);
            // An unknown packed size becomes 0 and is raised to 1 in the ratio test, so under the
            // default limits such an entry cannot grow past ratioFloor.
            const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
            std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(zip, i, 0));
            if (!f) return "entry \"" + name + "\": " + zip_strerror(zip);
            std::uint64_t got = 0;
            for (;;) {
                const zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
                if (n < 0) return "entry \"" + name + "\": " + zip_file_strerror(f.get());
                if (n == 0) break;
                got += static_cast<std::uint64_t>(n);
                total += static_cast<std::uint64_t>(n);
                // The bounds are tested before the chunk is handed on, so a callback never sees
                // bytes beyond them; each round inflates at most 64 KiB more.
                if (got > limits.maxEntryBytes) return "entry \"" + name + "\": unpacks beyond the size bound";
                if (total > limits.maxTotalBytes) return "the archive unpacks beyond the size bound";
                // With the default limits an entry packed to 10,000 bytes may unpack to 2,000,000.
                // One packed to 1,000 bytes would be held to 200,000, but the test starts only
                // above ratioFloor, so it is refused once it passes 1,048,576 bytes.
                if (got > limits.ratioFloor &&
                    static_cast<double>(got) > limits.maxRatio * static_cast<double>(std::max<std::uint64_t>(packed, 1)))
                    return "entry \"" + name + "\": compression ratio beyond the bound";
                if (auto err = chunk(buf.data(), static_cast<std::size_t>(n)); !err.empty()) return err;
            }
            if (auto err = end(); !err.empty()) return err;
        }
        return {};
    }
};

std::string slurp(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void logRefusal(const std::string& what, const std::string& why) {
    spdlog::warn("archive {} refused: {}", what, why);
}

}  // namespace

// The chunk callback appends to the last entry, which begin has just added. On a refusal the
// entries gathered so far are dropped, so the caller never gets part of an archive.
ReadResult readArchive(std::string_view bytes, const Limits& limits) {
    ReadResult out;
    Walker w{limits, {}, {}, {}};
    w.begin = [&](const std::string& name, bool) {
        out.entries.push_back({name, {}});
        return std::string();
    };
    w.chunk = [&](const char* d, std::size_t n) {
        out.entries.back().data.append(d, n);
        return std::string();
    };
    w.end = [] { return std::string(); };
    out.error = w.run(bytes);
    if (!out.ok()) {
        out.entries.clear();
        logRefusal("in memory", out.error);
    }
    return out;
}

ReadResult readArchiveFile(const fs::path& file, const Limits& limits) {
    std::string error;
    std::string bytes = slurp(file, error);
    if (!error.empty()) return {{}, error};
    return readArchive(bytes, limits);
}

namespace {

// True when `p` exists and is a link (or anything but a folder where a folder is needed).
bool isLink(const fs::path& p) {
    // symlink_status looks at the path itself instead of following it, so a link to a folder is
    // reported as a link. A missing path or a failed lookup gives false.
    std::error_code ec;
    auto st = fs::symlink_status(p, ec);
    return !ec && fs::is_symlink(st);
}

// Every entry is first written beside its target (".unpacking"); only once the whole
// archive has passed are they renamed into place, so a refused archive leaves the folder
// as it was: no file of it replaced, none removed.
class Extraction {
public:
    explicit Extraction(fs::path target) : target_(std::move(target)) {}
    ~Extraction() { rollBack(); }

    std::string prepareRoot() {
        std::error_code ec;
        if (isLink(target_)) return "the target folder is a link";
        if (!fs::exists(target_, ec)) {
            if (!fs::create_directories(target_, ec) || ec) return "cannot make the target folder " + target_.string();
            madeDirs_.push_back(target_);
        }
        if (!fs::is_directory(target_, ec)) return "cannot make the target folder " + target_.string();
        return {};
    }

    // Makes the folders of `rel` under the target, refusing links on the way.
    std::string folders(const fs::path& rel) {
        // Builds the path one part at a time, testing for a link before exists() and
        // is_directory(), since both follow links. New folders are recorded parent first, the
        // order rollBack() relies on. An empty `rel`, as for a file at the top, makes nothing.
        fs::path at = target_;
        for (const auto& part : rel) {
            at /= part;
            std::error_code ec;
            if (isLink(at)) return "a link in the way at " + rel.string();
            if (fs::exists(at, ec)) {
                if (!fs::is_directory(at, ec)) return "a file in the way at " + rel.string();
                continue;
            }
            if (!fs::create_directory(at, ec) || ec) return "cannot make folder " + rel.string();
            madeDirs_.push_back(at);
        }
        return {};
    }

    std::string begin(const std::string& name, bool dir) {
        fs::path rel = fs::path(name).lexically_normal();
        // A directory entry ends in a slash, so its path has no filename and parent_path() strips
        // the slash: "a/b/" becomes "a/b".
        if (dir) return folders(rel.has_filename() ? rel : rel.parent_path());
        if (auto err = folders(rel.parent_path()); !err.empty()) return err;
        fs::path dest = target_ / rel;
        std::error_code ec;
        if (isLink(dest)) return "a link in the way at " + name;
        if (fs::is_directory(dest, ec)) return "a folder in the way at " + name;
        fs::path part = dest;
        part += ".unpacking";
        // O_NOFOLLOW|O_EXCL: the staged file is ours and never a link someone placed.
        ::unlink(part.c_str());
        fd_ = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) return "cannot write " + name;
        staged_.push_back({std::move(part), std::move(dest)});
        return {};
    }

    std::string chunk(const char* d, std::size_t n) {
        // write() may take fewer bytes than asked, so the rest is offered again until nothing is
        // left.
        while (n > 0) {
            ssize_t w = ::write(fd_, d, n);
            if (w <= 0) return "cannot write " + staged_.back().dest.string();
            d += w;
            n -= static_cast<std::size_t>(w);
        }
        return {};
    }

    std::string end() {
        // close() can be the first to report a failed write, so its result counts. fd_ is cleared
        // either way, otherwise rollBack() would close the same number a second time.
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        if (!ok) return "cannot write " + staged_.back().dest.string();
        return {};
    }

    // The archive passed: every staged file takes its place.
    std::string commit() {
        for (const auto& s : staged_) {
            std::error_code ec;
            fs::rename(s.part, s.dest, ec);
            if (ec) {
                spdlog::error("archive: cannot store {}: {}", s.dest.string(), ec.message());
                return "cannot store " + s.dest.string();
            }
        }
        // Forgetting both lists is what keeps the result: the destructor still calls rollBack(),
        // which now finds nothing to remove.
        staged_.clear();
        madeDirs_.clear();
        return {};
    }

    // Can be called repeatedly, since each run empties what it worked through. Folders go in
    // reverse order of creation, children before parents, because remove() fails on a folder that
    // still holds something.
    void rollBack() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        std::error_code ec;
        for (const auto& s : staged_) fs::remove(s.part, ec);
        staged_.clear();
        for (auto it = madeDirs_.rbegin(); it != madeDirs_.rend(); ++it) fs::remove(*it, ec);  // only when empty
        madeDirs_.clear();
    }

private:
    struct Staged {
        fs::path part, dest;
    };
    fs::path target_;
    int fd_ = -1;
    std::vector<Staged> staged_;
    std::vector<fs::path> madeDirs_;
};

}  // namespace

namespace {

// Shared by both extract functions, which differ in how `run` starts the walker and in the name
// used for the log. The order matters: the root first, then the walk that stages files, and
// commit() only if nothing before it gave a reason.
std::string extractWith(const std::function<std::string(Walker&)>& run, const fs::path& target, const Limits& limits,
                        const std::string& what) {
    Extraction x(target);
    std::string err = x.prepareRoot();
    if (err.empty()) {
        Walker w{limits, {}, {}, {}};
        w.begin = [&](const std::string& name, bool dir) { return x.begin(name, dir); };
        w.chunk = [&](const char* d, std::size_t n) { return x.chunk(d, n); };
        w.end = [&] { return x.end(); };
        err = run(w);
    }
    if (err.empty()) err = x.commit();
    if (!err.empty()) {
        x.rollBack();
        logRefusal(what, err);
    }
    return err;
}

}  // namespace

std::string extractArchive(std::string_view bytes, const fs::path& target, const Limits& limits) {
    return extractWith([&](Walker& w) { return w.run(bytes); }, target, limits, "for " + target.string());
}

std::string extractArchiveFile(const fs::path& file, const fs::path& target, const Limits& limits) {
    return extractWith([&](Walker& w) { return w.runFile(file); }, target, limits, file.string());
}

}  // namespace platform::archive
