/*
 * Loads the credential key from its file into memory from sodium_malloc, or makes a new one when
 * the file is missing. loadOrCreate tries loadExisting first and goes on to createNew only for a
 * missing file; a refused file ends the attempt. If another process installs its key first, that
 * key is loaded instead. SecretKey owns the buffer, and moving it hands the buffer over.
 */
#include "platform/store/secret_key.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

namespace platform {
namespace {

// Closes the descriptor on every return path. Copying is deleted because two owners would close
// the same number twice. A failed open may be wrapped too: the negative value is kept for the
// caller to test and is not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string lastError() { return std::strerror(errno); }

// Loops because read may return fewer bytes than asked: for 32 bytes, a first read of 20 leaves
// `done` at 20 and the next one asks for 12.
bool readExactly(int fd, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, which counts as failure just like an error.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeExactly(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Syncing the folder makes the new file name itself durable, not just the file's contents. It is
// best effort, with no result reported.
void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

enum class LoadResult { Loaded, Missing, Refused };

LoadResult loadExisting(const std::filesystem::path& file, unsigned char* out) {
    // O_NOFOLLOW makes the open fail on a symbolic link, which then counts as Refused. Only ENOENT
    // counts as Missing, so an unreadable key is not taken for an absent one and replaced.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return LoadResult::Missing;
        spdlog::error("cannot open credential key file {}: {}", file.string(), lastError());
        return LoadResult::Refused;
    }
    struct stat info {};
    // Inspects the open descriptor rather than the path, so the checks and the read concern the
    // same file even if the name is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0) {
        spdlog::error("cannot inspect credential key file {}: {}", file.string(), lastError());
        return LoadResult::Refused;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        spdlog::error("credential key file {} is not a regular file of this user; refusing it",
                      file.string());
        return LoadResult::Refused;
    }
    // Any group or other bit is enough to refuse: 0640 leaves 040 under the mask, while 0600
    // leaves 0.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        spdlog::error("credential key file {} is accessible to other users (mode {:o}); "
                      "refusing it, restrict it to the owner (chmod 600) or delete it",
                      file.string(), info.st_mode & 07777);
        return LoadResult::Refused;
    }
    // The size is compared first because readExactly would accept the first 32 bytes of a longer
    // file.
    if (info.st_size != static_cast<off_t>(SecretKey::kSize) ||
        !readExactly(fd.get(), out, SecretKey::kSize)) {
        spdlog::error("credential key file {} does not hold a key; refusing it", file.string());
        return LoadResult::Refused;
    }
    return LoadResult::Loaded;
}

// Writes a new key next to the final name and links it in place, so a crash never
// leaves a half-written key file and a key made meanwhile by someone else is never
// overwritten.
enum class CreateResult { Created, AlreadyThere, Failed };

CreateResult createNew(const std::filesystem::path& file, unsigned char* out) {
    randombytes_buf(out, SecretKey::kSize);
    const std::filesystem::path temp = file.string() + ".new";
    ::unlink(temp.c_str());  // a leftover of an interrupted creation
    {
        // O_EXCL insists on making the file here, and 0600 gives it a mode that loadExisting
        // accepts on the next start.
        FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0600));
        if (fd.get() < 0) {
            spdlog::error("cannot create credential key file {}: {}", temp.string(), lastError());
            return CreateResult::Failed;
        }
        // The bytes must be on disk before the link below, or a crash could leave the final name
        // on incomplete contents.
        if (!writeExactly(fd.get(), out, SecretKey::kSize) || ::fsync(fd.get()) != 0) {
            spdlog::error("cannot write credential key file {}: {}", temp.string(), lastError());
            ::unlink(temp.c_str());
            return CreateResult::Failed;
        }
    }
    // Unlike rename, link fails with EEXIST when the final name is taken.
    const bool linked = ::link(temp.c_str(), file.c_str()) == 0;
    // Saved at once, since the unlink that follows may change errno.
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (!linked) {
        if (linkError == EEXIST) return CreateResult::AlreadyThere;
        spdlog::error("cannot install credential key file {}: {}", file.string(),
                      std::strerror(linkError));
        return CreateResult::Failed;
    }
    syncFolder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
    return CreateResult::Created;
}

}  // namespace

bool sodiumReady() {
    // The static runs sodium_init once, even with several threads calling. It returns 1 when the
    // library was already started, hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// sodium_malloc may return null, so loadOrCreate checks `bytes_` before filling it.
SecretKey::SecretKey() : bytes_(static_cast<unsigned char*>(sodium_malloc(kSize))) {}

// The source is left with null, so only one object frees the buffer.
SecretKey::SecretKey(SecretKey&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), isNew_(other.isNew_) {}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
    // Without this check, a self-move would free the key it is meant to keep.
    if (this != &other) {
        sodium_free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        isNew_ = other.isNew_;
    }
    return *this;
}

SecretKey::~SecretKey() {
    sodium_free(bytes_);  // wipes the key before releasing it; accepts null
}

std::optional<SecretKey> SecretKey::loadOrCreate(const std::filesystem::path& file) {
    if (!sodiumReady()) {
        spdlog::error("libsodium failed to start");
        return std::nullopt;
    }
    SecretKey key;
    if (!key.bytes_) {
        spdlog::error("cannot allocate guarded memory for the credential key");
        return std::nullopt;
    }
    switch (loadExisting(file, key.bytes_)) {
    case LoadResult::Loaded:
        return key;
    case LoadResult::Refused:
        return std::nullopt;
    case LoadResult::Missing:
        break;
    }
    switch (createNew(file, key.bytes_)) {
    case CreateResult::Created:
        key.isNew_ = true;
        return key;
    // `isNew_` stays false here, so SodiumCredentialStore::open does not clear secrets the other
    // process may already have sealed with its key.
    case CreateResult::AlreadyThere:
        // Another process created it between our look and our link: use theirs.
        if (loadExisting(file, key.bytes_) == LoadResult::Loaded) return key;
        return std::nullopt;
    case CreateResult::Failed:
        break;
    }
    return std::nullopt;
}

}  // namespace platform
