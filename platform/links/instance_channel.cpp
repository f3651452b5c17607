#include "platform/links/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <spdlog/spdlog.h>

#include "platform/links/link_hub.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr auto kPeerPatience = std::chrono::seconds(2);
constexpr std::size_t kMaxPeers = 16;

// The name is 16 hex digits whatever the input's length, so a long data folder path does not
// lengthen the socket path. The buffer's 17th byte is for the terminator.
std::string fnvHex(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A folder of ours, readable by us alone; false when it is someone else's or a link.
bool privateFolder(const fs::path& dir) {
    ::mkdir(dir.c_str(), 0700);
    // The mkdir result is ignored because the folder usually exists already; the checks here
    // decide. lstat does not follow a symbolic link, so a link fails S_ISDIR.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // A folder with mode 0755 gives 0755 & 077 = 055 and is tightened to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

const char* homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_dir : nullptr;
}

bool fillAddress(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string& p = path.native();
    // The terminator must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108 are
    // refused.
    if (p.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

bool peerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

fs::path InstanceChannel::socketPath(const fs::path& dataDir) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(dataDir, ec);
    if (ec) canonical = fs::absolute(dataDir, ec);
    fs::path base;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && fs::is_directory(run, ec)) {
        base = fs::path(run) / "shopclient";
    } else {
        // Without a runtime folder, one in the user's own cache folder: a fixed name in a
        // shared folder could be made first by another user.
        fs::path cache;
        if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/') cache = c;
        else if (const char* home = homeFolder(); home && *home) cache = fs::path(home) / ".cache";
        else return {};
        fs::create_directories(cache / "shopclient", ec);
        base = cache / "shopclient" / "links";
    }
    return base / (fnvHex(canonical.string()) + ".sock");
}

InstanceChannel::Claim InstanceChannel::claim(const fs::path& dataDir) {
    Claim out;
    fs::path lockPath = dataDir / "instance.lock";
    // Close-on-exec matters for the lock: a flock belongs to the open file description, so a child
    // that inherited it could keep the folder locked after this process ends.
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        spdlog::error("links: cannot open {}: {}", lockPath.string(), std::strerror(errno));
        out.channel.reset(new InstanceChannel());  // run alone, unguarded, rather than not at all
        return out;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        out.heldElsewhere = true;
        return out;
    }
    out.channel.reset(new InstanceChannel());
    InstanceChannel& ch = *out.channel;
    ch.lockFd_ = lock;

    fs::path sock = socketPath(dataDir);
    sockaddr_un addr{};
    // From here on a failure still returns a channel that holds the lock; with listenFd_ unset,
    // its poll() just returns no links.
    if (!privateFolder(sock.parent_path()) || !fillAddress(sock, addr)) {
        spdlog::warn("links: no private folder for the link socket; links from other processes are not received");
        return out;
    }
    // We hold the lock, so a socket left at this path is a dead run's.
    ::unlink(sock.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return out;
    // The umask closes the moment between bind and chmod in which the socket could have wider
    // permissions. It applies to the whole process, so it is restored right after bind.
    mode_t old = ::umask(077);
    bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::chmod(sock.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        spdlog::warn("links: cannot listen on {}: {}", sock.string(), std::strerror(errno));
        ::close(fd);
        return out;
    }
    // Set only once listening works, so the destructor unlinks only a socket this channel put
    // there.
    ch.listenFd_ = fd;
    ch.socket_ = sock;
    return out;
}

// The socket file goes before the lock is released; in the other order a new holder could bind its
// socket and have it unlinked here.
InstanceChannel::~InstanceChannel() {
    for (auto& p : peers_) ::close(p.fd);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socket_.c_str());
    }
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

bool InstanceChannel::answer(Peer& peer, std::string line, const Judge& judge, std::vector<std::string>& links) {
    if (peer.taken) {
        // The sender heard that the link is taken and says it still waits: only now is
        // the link acted on, so a sender that gave up never reports a link as not taken
        // that the app then opens.
        if (line == "go") links.push_back(std::move(peer.link));
        return true;
    }
    std::string why = judge(line);
    if (!why.empty()) spdlog::warn("links: refused a handed-over link: {} ({} bytes)", why, line.size());
    // A sender that already left must not end this process with SIGPIPE.
    const bool heard = ::send(peer.fd, why.empty() ? "ok\n" : "no\n", 3, MSG_NOSIGNAL) == 3;
    if (!heard) spdlog::warn("links: the sender of a link left before its answer; it is not opened");
    if (!why.empty() || !heard) return true;
    peer.link = std::move(line);
    peer.taken = true;
    return false;
}

std::vector<std::string> InstanceChannel::poll(const Judge& judge) {
    std::vector<std::string> links;
    if (listenFd_ < 0) return links;
    auto now = std::chrono::steady_clock::now();
    // Asked on every turn of the loop: a look whether anyone is waiting costs far less
    // than an accept that finds no one (the kernel sets up a socket file and drops it).
    pollfd waiting{listenFd_, POLLIN, 0};
    const bool knocked = ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
    while (knocked) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (!peerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        if (peers_.size() >= kMaxPeers) {
            // Connections that never say anything must not keep a later start's link out:
            // the one silent longest makes room (the list is in the order they came).
            auto silent = std::find_if(peers_.begin(), peers_.end(), [](const Peer& p) { return p.link.empty(); });
            if (silent == peers_.end()) {
                ::close(fd);
                continue;
            }
            spdlog::warn("links: dropped a silent connection to make room for a new one");
            ::close(silent->fd);
            peers_.erase(silent);
        }
        peers_.push_back({fd, {}, {}, now});
    }
    for (auto it = peers_.begin(); it != peers_.end();) {
        bool done = false;
        char buf[512];
        while (true) {
            ssize_t n = ::read(it->fd, buf, sizeof buf);
            if (n > 0) {
                it->buffer.append(buf, static_cast<std::size_t>(n));
                if (it->buffer.size() > kMaxLinkLength + 1) {
                    spdlog::warn("links: dropped a handed-over link longer than {} bytes", kMaxLinkLength);
                    done = true;
                    break;
                }
                for (auto nl = it->buffer.find('\n'); !done && nl != std::string::npos; nl = it->buffer.find('\n')) {
                    std::string line = it->buffer.substr(0, nl);
                    it->buffer.erase(0, nl + 1);
                    done = answer(*it, std::move(line), judge, links);
                    it->since = now;  // the sender's turn again
                }
                if (done) break;
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                if (!it->link.empty()) spdlog::warn("links: the sender of a link gave up before it was taken; it is not opened");
                done = true;
            }
            break;
        }
        if (!done && now - it->since > kPeerPatience) done = true;  // a silent peer does not stay
        if (done) {
            ::close(it->fd);
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
    return links;
}

bool InstanceChannel::handOver(const fs::path& dataDir, const std::string& link, std::chrono::milliseconds patience) {
    if (link.size() > kMaxLinkLength || link.find('\n') != std::string::npos) return false;
    sockaddr_un addr{};
    fs::path sock = socketPath(dataDir);
    // Only a socket in our own private folder, held by a process of ours, gets the link.
    if (!privateFolder(sock.parent_path()) || !fillAddress(sock, addr)) return false;
    auto deadline = std::chrono::steady_clock::now() + patience;
    // The holder may still be setting up its socket: try again for a while.
    int fd = -1;
    while (true) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            if (peerIsUs(fd)) break;
            ::close(fd);
            return false;
        }
        ::close(fd);
        fd = -1;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    timeval tv{};
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    tv.tv_sec = std::max<long>(0, left.count() / 1000000);
    tv.tv_usec = std::max<long>(1000, left.count() % 1000000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string line = link + "\n";
    bool ok = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    char ack[3] = {};
    ok = ok && ::recv(fd, ack, sizeof ack, MSG_WAITALL) == 3 && std::memcmp(ack, "ok\n", 3) == 0;
    // The app opens the link only once it hears that we still wait, so what we report is
    // what happens: giving up before this line leaves the link unopened.
    ok = ok && ::send(fd, "go\n", 3, MSG_NOSIGNAL) == 3;
    ::close(fd);
    return ok;
}

}  // namespace platform
