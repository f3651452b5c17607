/*
 * Mounts a size-limited tmpfs on a fresh temporary directory, so a test can run a disk full and
 * free it again. The constructor makes the directory, enters the private mount namespace, then
 * mounts; the first step to fail leaves its reason in error_ and ends the setup. The namespace is
 * entered once per process and shared by later instances.
 */
#include "tests/support/small_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace testing_support {

namespace {

bool writeFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The stream buffers the text, so a write the kernel refuses shows up only at the flush.
    return static_cast<bool>(out.flush());
}

// Root gets a private mount namespace directly; anyone else through a user namespace
// in which they are root.
std::string enterPrivateMounts() {
    // Runs on the first call only; later calls get the same result, a failure included.
    static std::string once = [] () -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) {
            // Read before unshare, because inside the new user namespace the ids show as unmapped.
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return std::string("no mount namespace: ") + std::strerror(errno);
            // Without root, the kernel accepts a gid_map only after setgroups is denied.
            writeFile("/proc/self/setgroups", "deny");
            if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                return "cannot map the user into its namespace";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make mounts private: ") + std::strerror(errno);
        return {};
    }();
    return once;
}

}  // namespace

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "small-fs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make a mount point";
        return;
    }
    // Set before the steps that may fail, so the destructor still removes the directory.
    path_ = pattern;
    error_ = enterPrivateMounts();
    if (!error_.empty()) return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    // Unmount first: a directory cannot be removed while it is a mount point.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
}

void SmallFileSystem::fill() {
    const int fd = ::open((path_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    std::vector<char> block(64 * 1024, 'f');
    for (std::size_t n = block.size(); n > 0;) {
        const ssize_t written = ::write(fd, block.data(), n);
        if (written < 0) {
            if (errno != ENOSPC) break;
            // From 65536 down through 1 to 0, which ends the loop.
            n /= 2;  // the last blocks one smaller piece at a time, to the very last byte
            continue;
        }
    }
    ::close(fd);
}

void SmallFileSystem::emptyFiller() {
    std::error_code ignored;
    std::filesystem::remove(path_ / ".filler", ignored);
}

std::size_t SmallFileSystem::freeBytes() const {
    struct statvfs s {};
    if (::statvfs(path_.c_str(), &s) != 0) return 0;
    return static_cast<std::size_t>(s.f_bavail) * s.f_frsize;
}

}  // namespace testing_support
