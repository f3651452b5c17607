#pragma once
// Another local user who takes a loopback port: a child process that drops to the
// "nobody" user, listens on the port and counts the connections that reach it (each is
// closed at once). Needs root to change user; ok() is false otherwise.
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>

namespace shop::local_users {

class ForeignListener {
public:
    static constexpr uid_t kNobody = 65534;

    // Listens on `port`, or on one the system picks with 0.
    explicit ForeignListener(int port = 0) {
        int ready[2], seen[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(seen, O_CLOEXEC) != 0) {
            ::close(ready[0]), ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) serve(port, ready[1], seen[1]);  // never returns
        ::close(ready[1]);
        ::close(seen[1]);
        seen_ = seen[0];
        ::fcntl(seen_, F_SETFL, O_NONBLOCK);
        pollfd p{ready[0], POLLIN, 0};
        int answer = -1;
        if (pid_ > 0 && ::poll(&p, 1, 5000) > 0 && ::read(ready[0], &answer, sizeof answer) == sizeof answer)
            port_ = answer;
        ::close(ready[0]);
    }
    ~ForeignListener() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (seen_ >= 0) ::close(seen_);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // The port it listens on; 0 when it could not change user, -errno when it could not
    // listen (EADDRINUSE: the port was held).
    int port() const { return port_; }
    bool ok() const { return port_ > 0; }
    // Connections accepted so far.
    int connections() {
        char buf[64];
        ssize_t n;
        while (seen_ >= 0 && (n = ::read(seen_, buf, sizeof buf)) > 0) count_ += static_cast<int>(n);
        return count_;
    }

private:
    // In the child: system calls only, the parent may hold locks of other threads.
    [[noreturn]] static void serve(int port, int ready, int seen) {
        int answer = 0;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            (void)!::write(ready, &answer, sizeof answer);
            ::_exit(1);
        }
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            answer = -errno;
            (void)!::write(ready, &answer, sizeof answer);
            ::_exit(1);
        }
        answer = ntohs(a.sin_port);
        (void)!::write(ready, &answer, sizeof answer);
        while (true) {
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) continue;
            (void)!::write(seen, "c", 1);
            ::close(c);
        }
    }

    pid_t pid_ = -1;
    int seen_ = -1;
    int port_ = 0;
    int count_ = 0;
};

}  // namespace shop::local_users
