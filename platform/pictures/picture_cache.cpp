/*
 * Keeps each picture as one file: eight text lines (format mark, address, two validators, time
 * stored, max-age, body length, checksum), then the raw body. write() produces that layout and
 * find() parses it back, so the two have to change together. scan() fills known_ and total_ from
 * the folder at construction; from then on find(), write() and forget() adjust them, and evict()
 * picks its victims from them without reading the folder again. Everything under the folder needs
 * dir_ open: find() and store() check it, and confirmed() relies on find() missing when it is not.
 */
#include "platform/pictures/picture_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

namespace platform::pictures {

namespace {

// First line of every entry. A change to the layout needs a new mark here, so that find() drops
// older files instead of misreading them.
constexpr std::string_view kMagic = "shop-picture-1\n";
constexpr std::string_view kSuffix = ".pic";
constexpr std::string_view kTmpSuffix = ".tmp";
constexpr std::int64_t kStaleTmpNs = 600ll * 1000000000;

// File names and body checksums on disk both come from this hash, so changing it makes every file
// already kept unfindable.
std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
    return out;
}

std::string nameFor(const std::string& url) { return hex(fnv1a(url)) + std::string(kSuffix); }

bool isEntryName(std::string_view name) {
    // The length test comes first because it makes begin() + 16 below valid. Temporary names end
    // in .tmp and so never pass as entries.
    if (name.size() != 16 + kSuffix.size() || !name.ends_with(kSuffix)) return false;
    return std::all_of(name.begin(), name.begin() + 16, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The header is split at line feeds, so a value holding one would shift every field after it.
bool oneLine(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

// Cuts the next line off `rest`; false when there is none.
bool takeLine(std::string_view& rest, std::string_view& line) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}

template <typename T>
bool number(std::string_view s, T& out) {
    // The whole text has to be used up: "12" parses, while "12x" and an empty field fail.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool readAll(int fd, std::string& out, std::size_t size) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out.data() + got, size - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::int64_t realNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Splits for futimens what mtimeNs() joins: 1500000000 becomes 1 second and 500000000 nanoseconds.
timespec asTimespec(std::int64_t ns) { return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)}; }

std::int64_t mtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

double maxAgeOf(const HttpResult& reply) {
    std::string control = reply.header("cache-control");
    for (char& c : control) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // no-cache wins over any max-age beside it. The entry may still be stored, but with age 0 it
    // is never fresh and is asked about on each use.
    if (control.find("no-cache") != std::string::npos) return 0;
    const auto at = control.find("max-age=");
    if (at == std::string::npos) return 0;
    std::string_view digits(control);
    // Skips the 8 characters of "max-age=". For "public, max-age=600, immutable" the digits end at
    // the comma, giving 600; no digits, or more than 12, give 0.
    digits.remove_prefix(at + 8);
    std::size_t n = 0;
    while (n < digits.size() && std::isdigit(static_cast<unsigned char>(digits[n]))) ++n;
    long long seconds = 0;
    if (n == 0 || n > 12 || !number(digits.substr(0, n), seconds)) return 0;
    return static_cast<double>(seconds);
}

PictureCache::PictureCache(std::filesystem::path folder, std::uint64_t maxBytes, Now now)
    : maxBytes_(maxBytes), now_(std::move(now)) {
    std::error_code ignored;
    // A link in the folder's place is not created through, and O_NOFOLLOW below refuses to open
    // it, so dir_ stays -1. Only the parents come from create_directories; the folder itself is
    // made by mkdir for its 0700 mode.
    if (!std::filesystem::is_symlink(folder, ignored)) {
        std::filesystem::create_directories(folder.parent_path(), ignored);
        ::mkdir(folder.c_str(), 0700);
    }
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_ >= 0) scan();
}

PictureCache::~PictureCache() {
    if (dir_ >= 0) ::close(dir_);
}

// This clock decides freshness only. Use times and the age of temporary files are compared with
// file times, so they come from realNs() even when a clock was passed in.
double PictureCache::now() const {
    if (now_) return now_();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void PictureCache::scan() {
    // closedir() closes the descriptor it was given, so it gets a duplicate and dir_ survives. The
    // two share one read position, hence the rewind before reading.
    const int listing = ::dup(dir_);
    if (listing < 0) return;
    DIR* d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
        return;
    }
    ::rewinddir(d);
    std::vector<std::string> leftovers;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        const bool entry = isEntryName(name);
        const bool tmp = name.ends_with(kTmpSuffix);
        if (!entry && !tmp) continue;
        struct stat st {};
        if (::fstatat(dir_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (tmp) {
            // Left by a run that ended while writing it; a recent one may still be written.
            if (mtimeNs(st) < realNs() - kStaleTmpNs) leftovers.emplace_back(name);
            continue;
        }
        known_[std::string(name)] = Known{static_cast<std::uint64_t>(st.st_size), mtimeNs(st)};
        // Starting from the newest file time makes new uses sort after those of earlier runs, even
        // if the system clock has since been set back.
        lastUseNs_ = std::max(lastUseNs_, mtimeNs(st));
        total_ += static_cast<std::uint64_t>(st.st_size);
    }
    ::closedir(d);
    for (const auto& name : leftovers) ::unlinkat(dir_, name.c_str(), 0);
    // Nothing is exempt here; this trims a folder filled under a larger bound.
    evict({});
}

// Strictly increasing, so uses within one clock tick keep their order.
std::int64_t PictureCache::nextUse() {
    // With the last use at 500 and the clock at 480 this gives 501; with the clock at 900 it gives
    // 900.
    lastUseNs_ = std::max(realNs(), lastUseNs_ + 1);
    return lastUseNs_;
}

void PictureCache::forget(const std::string& name) {
    struct stat st {};
    if (::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ::unlinkat(dir_, name.c_str(), 0);
    // The record goes even if the file could not be removed. evict() depends on that: each call
    // shrinks known_, so its loop ends.
    if (const auto it = known_.find(name); it != known_.end()) {
        total_ -= it->second.size;
        known_.erase(it);
    }
}

std::optional<PictureCache::Entry> PictureCache::find(const std::string& url) {
    if (dir_ < 0) return std::nullopt;
    const std::string name = nameFor(url);
    // O_NONBLOCK keeps the open from hanging if a pipe bears the entry's name; the regular-file
    // test below then turns it away.
    const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;  // absent, or a link (ELOOP): never followed
    struct stat st {};
    std::string text;
    // The size is held against the bound before readAll() allocates that much memory.
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes_ &&
                      readAll(fd, text, static_cast<std::size_t>(st.st_size));
    if (!read) {
        ::close(fd);
        return std::nullopt;
    }
    Entry entry;
    // These views point into text, so text must stay unchanged until the fields are copied into
    // entry.
    std::string_view rest(text), storedUrl, etag, modified, stored, age, length, sum;
    bool whole = rest.starts_with(kMagic);
    if (whole) rest.remove_prefix(kMagic.size());
    whole = whole && takeLine(rest, storedUrl) && takeLine(rest, etag) && takeLine(rest, modified) &&
            takeLine(rest, stored) && takeLine(rest, age) && takeLine(rest, length) && takeLine(rest, sum);
    std::size_t bodyLength = 0;
    std::uint64_t checksum = 0;
    // By now rest holds only the body, so its size must equal the stored length exactly; a missing
    // or an extra byte both fail.
    whole = whole && number(stored, entry.storedAt) && number(age, entry.maxAge) && number(length, bodyLength) &&
            bodyLength == rest.size() && std::from_chars(sum.data(), sum.data() + sum.size(), checksum, 16).ec == std::errc() &&
            checksum == fnv1a(rest);
    if (!whole) {
        ::close(fd);
        forget(name);  // damaged or cut short: fetched again
        return std::nullopt;
    }
    // The file is valid, so it stays. Storing this address later replaces it, as both share one
    // name.
    if (storedUrl != url) {  // another address with the same name: not this one's
        ::close(fd);
        return std::nullopt;
    }
    entry.etag = etag;
    entry.lastModified = modified;
    entry.body = rest;
    // Its last use, for the eviction order, kept as the file's modification time so it
    // outlives the run.
    const std::int64_t used = nextUse();
    const timespec times[2] = {{0, UTIME_OMIT}, asTimespec(used)};
    ::futimens(fd, times);
    ::close(fd);
    Known& k = known_[name];
    // Only the difference is added: 400 bytes known and 500 found adds 100. If the file shrank,
    // the unsigned subtraction wraps and the sum still comes out right. Nothing is evicted here,
    // so total_ can exceed the bound until the next write.
    total_ += static_cast<std::uint64_t>(st.st_size) - k.size;  // new to this run when k was empty
    k = Known{static_cast<std::uint64_t>(st.st_size), used};
    return entry;
}

void PictureCache::store(const std::string& url, const HttpResult& reply) {
    if (dir_ < 0 || !reply.completed || reply.status < 200 || reply.status >= 300) return;
    std::string control = reply.header("cache-control");
    for (char& c : control) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (control.find("no-store") != std::string::npos) return;
    Entry entry;
    entry.etag = reply.header("etag");
    entry.lastModified = reply.header("last-modified");
    entry.storedAt = now();
    entry.maxAge = maxAgeOf(reply);
    entry.body = reply.body;
    write(nameFor(url), url, entry);
}

void PictureCache::confirmed(const std::string& url, const Entry& asked, const HttpResult& reply) {
    // Read again from disk because the caller may have emptied the body in asked; only its
    // validators are used.
    auto entry = find(url);
    if (!entry || entry->etag != asked.etag || entry->lastModified != asked.lastModified) return;  // replaced meanwhile
    entry->storedAt = now();
    // A reply without Cache-Control leaves the earlier max-age in force; one that has the header
    // but no max-age sets it to 0.
    if (!reply.header("cache-control").empty()) entry->maxAge = maxAgeOf(reply);
    write(nameFor(url), url, *entry);
}

void PictureCache::addValidators(HttpRequest& request, const Entry& entry) {
    // The etag is preferred. With neither validator the request goes out plain, and a full reply
    // is the answer.
    if (!entry.etag.empty()) request.headers.emplace_back("If-None-Match", entry.etag);
    else if (!entry.lastModified.empty()) request.headers.emplace_back("If-Modified-Since", entry.lastModified);
}

void PictureCache::write(const std::string& name, const std::string& url, const Entry& entry) {
    if (!oneLine(url) || !oneLine(entry.etag) || !oneLine(entry.lastModified)) return;
    std::string head(kMagic);
    head += url + "\n" + entry.etag + "\n" + entry.lastModified + "\n";
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.3f\n%.0f\n%zu\n%s\n", entry.storedAt, entry.maxAge, entry.body.size(),
                  hex(fnv1a(entry.body)).c_str());
    head += numbers;
    // The header counts towards the bound too, matching the file sizes that scan() adds up.
    const std::uint64_t size = head.size() + entry.body.size();
    if (size > maxBytes_) return;
    // Written aside and renamed over, so a reader never sees half a file; an entry's name
    // held by anything but a regular file (a link, a folder) is left as it is.
    struct stat st {};
    if (::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) return;
    // Process id and serial keep writers apart, as in ".<name>-4321-1.tmp". The suffix lets a
    // later scan() recognise and clear what an interrupted write left.
    const std::string tmp = "." + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++tmpSerial_) + std::string(kTmpSuffix);
    const int fd = ::openat(dir_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::int64_t used = nextUse();
    const timespec times[2] = {{0, UTIME_OMIT}, asTimespec(used)};
    // The time is set after the last write, since writing moves it, and before the rename, so the
    // entry appears with its use time in place.
    const bool written = writeAll(fd, head) && writeAll(fd, entry.body) && ::futimens(fd, times) == 0;
    ::close(fd);
    if (!written || ::renameat(dir_, tmp.c_str(), dir_, name.c_str()) != 0) {
        ::unlinkat(dir_, tmp.c_str(), 0);
        return;
    }
    // The replaced file's size comes off first: a total of 1000 with 300 replaced by 500 becomes
    // 1200.
    if (const auto it = known_.find(name); it != known_.end()) total_ -= it->second.size;
    known_[name] = Known{size, used};
    total_ += size;
    // The new file alone fits the bound, as checked above, so removing others is enough.
    evict(name);
}

void PictureCache::evict(const std::string& keep) {
    while (total_ > maxBytes_ && !known_.empty()) {
        auto oldest = known_.end();
        // Finds the smallest use time apart from keep. With a bound of 1000, a total of 1200 and
        // an oldest file of 300 bytes, one removal leaves 900 and the loop stops.
        for (auto it = known_.begin(); it != known_.end(); ++it)
            if (it->first != keep && (oldest == known_.end() || it->second.usedNs < oldest->second.usedNs)) oldest = it;
        if (oldest == known_.end()) return;
        // A copy, because forget() erases the element that owns this key.
        const std::string name = oldest->first;
        forget(name);
    }
}

}  // namespace platform::pictures
