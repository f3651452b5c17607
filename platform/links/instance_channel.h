#pragma once
// One running app per data folder. The first process holds a lock in the folder and
// listens on a local socket that only this user can open; a later process started with
// a link hands the link over that socket and ends.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InstanceChannel {
public:
    struct Claim {
        std::unique_ptr<InstanceChannel> channel;  // this process holds the folder
        bool heldElsewhere = false;                 // another process holds it
    };
    // Takes the folder for this process. A socket that cannot be set up leaves the
    // folder held with no channel (links from other processes then go nowhere).
    static Claim claim(const std::filesystem::path& dataDir);
    // Hands a link to the process holding the folder; true once it took the link.
    static bool handOver(const std::filesystem::path& dataDir, const std::string& link,
                         std::chrono::milliseconds patience = std::chrono::milliseconds(3000));
    // The socket's path for a folder, named after the folder: in the user's runtime folder
    // ($XDG_RUNTIME_DIR/shopclient/), else in the user's cache folder
    // ($XDG_CACHE_HOME/shopclient/links/, ~/.cache when unset); empty when there is neither.
    static std::filesystem::path socketPath(const std::filesystem::path& dataDir);

    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Why a handed-over link is refused, "" when it is taken (LinkHub::refusal).
    using Judge = std::function<std::string(std::string_view link)>;
    // Links that arrived since the last call and that `judge` takes, whole lines only;
    // never blocks. The sender hears "ok" for a link taken, "no" for one refused, so a
    // later start says the truth about a link the app will not open; a taken link is
    // returned once its sender answers "go" (one that left before that is dropped).
    std::vector<std::string> poll(const Judge& judge);
    // What a loop waits on for the next link: the socket and connections still being read.
    std::vector<int> descriptors() const {
        std::vector<int> fds;
        if (listenFd_ >= 0) fds.push_back(listenFd_);
        for (const Peer& p : peers_) fds.push_back(p.fd);
        return fds;
    }

private:
    InstanceChannel() = default;
    struct Peer {
        int fd;
        std::string buffer;
        std::string link;  // taken and answered "ok": waits for the sender's "go"
        std::chrono::steady_clock::time_point since;
        bool taken = false;  // "ok" was sent (a later start without a link hands over "")
    };
    // Takes one line from a peer; true when the peer is done with.
    static bool answer(Peer& peer, std::string line, const Judge& judge, std::vector<std::string>& links);
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::filesystem::path socket_;
    std::vector<Peer> peers_;
};

}  // namespace platform
