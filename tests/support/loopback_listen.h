#pragma once
// Starts a cpp-httplib server on a free loopback port on a thread of its own. The library
// listens with a backlog of 5: the app opens more connections than that at once, and a
// dropped handshake costs a 1 s retransmission that would be the helper's fault, not the
// network's. So the listening socket is kept and listens again with room for many.
#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <thread>

namespace testing_support {

// The port, or 0 when none could be bound; `thread` serves until the server stops.
inline int listenOnLoopback(httplib::Server& server, std::thread& thread) {
    auto listening = std::make_shared<int>(-1);
    server.set_socket_options([listening](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        *listening = sock;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 0;
    if (*listening >= 0) ::listen(*listening, 256);
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

}  // namespace testing_support
