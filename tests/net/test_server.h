#pragma once
// Loopback peers for the transport tests: a cpp-httplib server, and a raw TCP server
// for replies no well-behaved server would send (truncated, reset, stalled).
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

// Listens on 127.0.0.1 on a free port while it lives; handlers run on its threads.
template <typename ServerType = httplib::Server>
class BasicLoopbackServer {
public:
    template <typename... Args>
    explicit BasicLoopbackServer(Args&&... args) : server_(std::forward<Args>(args)...) {
        // Without these a reused connection stalls on delayed ACKs and is closed every 5 requests.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000);
    }
    ~BasicLoopbackServer() { stop(); }

    ServerType& server() { return server_; }

    // Binds now (connections queue in the backlog) and serves on a thread.
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    ServerType server_;
    int port_ = 0;
    std::thread thread_;
};

using LoopbackServer = BasicLoopbackServer<httplib::Server>;

// Accepts connections on 127.0.0.1 and hands each socket to the handler, which owns
// it until it returns. stopping() tells a handler that holds a socket to let go.
class RawServer {
public:
    using Handler = std::function<void(int socket, const std::atomic<bool>& stopping)>;

    explicit RawServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { acceptLoop(); });
    }
    ~RawServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        for (auto& worker : workers_) worker.join();
        ::close(listener_);
    }

    std::string url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    int connections() const { return connections_; }

    // Reads the request head (up to the blank line) so the client is done sending.
    static void readRequestHead(int socket) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
    }
    static void sendAll(int socket, std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // The close after the handler returns then sends an RST instead of a FIN.
    static void resetOnClose(int socket) {
        linger hard{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) return;
            ++connections_;
            workers_.emplace_back([this, socket] {
                handler_(socket, stopping_);
                ::close(socket);
            });
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::vector<std::thread> workers_;
};

// A loopback port with nothing listening on it.
inline int closedLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

}  // namespace net_test
