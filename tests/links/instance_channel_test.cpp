// One app per data folder: a later start hands its link over the private socket.
#include "platform/links/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/links/link_hub.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Channel : ::testing::Test {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path dir = fs::temp_directory_path() / ("channel-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    LinkHub hub;
    InstanceChannel::Judge judge = [this](std::string_view l) { return hub.refusal(l); };

    // Hands `link` over from another thread while this one polls, as the running app does.
    std::pair<bool, std::vector<std::string>> handOver(InstanceChannel& ch, const std::string& link) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread sender([&] {
            ok = InstanceChannel::handOver(dir, link, std::chrono::milliseconds(2000));
            done = true;
        });
        std::vector<std::string> got;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done && std::chrono::steady_clock::now() < until) {
            for (auto& l : ch.poll(judge)) got.push_back(l);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sender.join();
        for (auto& l : ch.poll(judge)) got.push_back(l);
        return {ok, got};
    }
};

TEST_F(Channel, ALaterStartFindsTheFolderHeldAndHandsItsLinkOver) {
    auto first = InstanceChannel::claim(dir);
    ASSERT_TRUE(first.channel);
    EXPECT_FALSE(first.heldElsewhere);
    auto second = InstanceChannel::claim(dir);
    // A folder in use is reported by the flag together with an empty channel pointer, and the
    // caller then passes its link to handOver() instead of running.
    EXPECT_TRUE(second.heldElsewhere);
    EXPECT_FALSE(second.channel);

    auto [ok, got] = handOver(*first.channel, "kitshop://open?main");
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, std::vector<std::string>{"kitshop://open?main"});

    // Only this user may open the socket.
    struct stat st {};
    fs::path sock = InstanceChannel::socketPath(dir);
    ASSERT_EQ(::stat(sock.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions. The socket is read
    // and write for its owner, and its folder, checked next, is open to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(sock.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Destroying the channel both removes the socket file and gives up the claim, which the new
    // claim below depends on.
    first.channel.reset();
    EXPECT_FALSE(fs::exists(sock));
    auto again = InstanceChannel::claim(dir);
    EXPECT_TRUE(again.channel) << "the folder is free once its app ends";
}

// The running app judges a link before it answers: a link it will not open is not
// reported as taken, and does not reach it.
TEST_F(Channel, OnlyLinksTheAppTakesAreConfirmed) {
    auto held = InstanceChannel::claim(dir);
    ASSERT_TRUE(held.channel);
    const std::string longest = "kitshop://open?main?" + std::string(kMaxLinkLength - 20, 'a');
    ASSERT_EQ(longest.size(), 2048u);
    struct Case {
        std::string link;
        bool taken;
    } cases[] = {
        {"kitshop://open?ma in", false},  {"kitshop://open?main\x01", false}, {"kitshop://open?main\x7f", false},
        {"http://evil/open?main", false}, {"kitshopx://open?main", false},     {"kitshop://open?main\t", false},
        {longest, true},                  {"KITSHOP://open?main", true},
    };
    for (const Case& c : cases) {
        auto [ok, got] = handOver(*held.channel, c.link);
        EXPECT_EQ(ok, c.taken) << c.link;
        EXPECT_EQ(got, c.taken ? std::vector<std::string>{c.link} : std::vector<std::string>{}) << c.link;
    }
}

TEST_F(Channel, OverlongLinksAreRefusedAndNobodyListeningIsAFailure) {
    auto held = InstanceChannel::claim(dir);
    ASSERT_TRUE(held.channel);
    // The scheme with its slashes takes ten characters, so this link is ten over the limit.
    EXPECT_FALSE(InstanceChannel::handOver(dir, "kitshop://" + std::string(kMaxLinkLength, 'a')));
    EXPECT_FALSE(InstanceChannel::handOver(dir, "kitshop://a\nkitshop://b")) << "one link, one line";
    held.channel.reset();
    // The call is given 200 ms. The two-second bound leaves room for a slow machine and still
    // catches a call that waits on and on for nobody.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(InstanceChannel::handOver(dir, "kitshop://open?main", std::chrono::milliseconds(200)));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(Channel, ASocketFolderThatIsALinkIsNeitherUsedNorTrusted) {
    fs::path runtime = dir / "runtime", elsewhere = dir / "elsewhere";
    fs::create_directories(runtime);
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, runtime / "shopclient");
    // setenv() may invalidate the pointer getenv() returned, so the text is copied first. From
    // then on the pointer only says whether the variable was set at all.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::path data = dir / "data";
    fs::create_directories(data);
    {
        // The claim on the data folder does not depend on the socket: the channel is handed out
        // even though no socket was made in the linked folder.
        auto held = InstanceChannel::claim(data);
        EXPECT_TRUE(held.channel) << "the app still runs";
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "no socket where the link points";
    }
    // Someone listening behind the link, answering as the app would, hears nothing.
    fs::path planted = elsewhere / InstanceChannel::socketPath(data).filename();
    // A real listener is placed at the path the socket would have if the link were followed, so
    // that following it would be noticed.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte less than the field is copied into a zeroed structure, so the path stays terminated
    // even when it is cut.
    std::strncpy(addr.sun_path, planted.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    std::atomic<bool> heard{false};
    std::thread listener([&] {
        // The expected outcome is that nobody connects. The receive timeout makes accept() give up
        // after a second, without which join() would wait for ever; it is also longer than the 300
        // ms given to handOver().
        timeval tv{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[256];
        // A connection alone does not count as heard; at least one byte of the link has to arrive.
        if (::read(c, buf, sizeof buf) > 0) heard = true;
        (void)!::write(c, "ok\n", 3);
        ::close(c);
    });
    EXPECT_FALSE(InstanceChannel::handOver(data, "kitshop://open?main", std::chrono::milliseconds(300)));
    listener.join();
    ::close(fd);
    EXPECT_FALSE(heard);
    // The environment belongs to the whole process, so later tests would otherwise look for their
    // sockets in a folder that TearDown() deletes.
    if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

// A connection to the running app's socket, as a later start or any program of this user opens it.
int connectTo(const fs::path& sock) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A later start that gave up waiting (the app was busy) has left by the time the app
// answers: the answer must not end the app (SIGPIPE), and the link is not opened, since
// the later start already said it was not taken. One that waits to the end gets it.
TEST_F(Channel, ALinkWhoseSenderGaveUpIsNotOpenedAndTheAnswerDoesNotEndTheApp) {
    auto held = InstanceChannel::claim(dir);
    ASSERT_TRUE(held.channel);
    const fs::path sock = InstanceChannel::socketPath(dir);
    auto pollFor = [&](std::chrono::milliseconds span) {
        std::vector<std::string> got;
        for (auto until = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < until;) {
            for (auto& l : held.channel->poll(judge)) got.push_back(l);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    };
    // Gone before the app read the link.
    int early = connectTo(sock);
    ASSERT_GE(early, 0);
    ASSERT_EQ(::send(early, "kitshop://open?main\n", 20, MSG_NOSIGNAL), 20);
    ::close(early);
    EXPECT_TRUE(pollFor(std::chrono::milliseconds(200)).empty());
    // Gone after hearing "ok", without saying it still waits.
    int late = connectTo(sock);
    ASSERT_GE(late, 0);
    ASSERT_EQ(::send(late, "kitshop://open?scene2\n", 22, MSG_NOSIGNAL), 22);
    char answer[3] = {};
    std::vector<std::string> got;
    for (int turn = 0; turn < 100 && ::recv(late, answer, 3, MSG_DONTWAIT) != 3; ++turn)
        for (auto& l : pollFor(std::chrono::milliseconds(10))) got.push_back(l);
    EXPECT_EQ(std::string(answer, 3), "ok\n");
    ::close(late);
    for (auto& l : pollFor(std::chrono::milliseconds(200))) got.push_back(l);
    EXPECT_TRUE(got.empty()) << got.front();

    auto [ok, taken] = handOver(*held.channel, "kitshop://open?main");
    EXPECT_TRUE(ok);
    EXPECT_EQ(taken, std::vector<std::string>{"kitshop://open?main"});
}

// Connections that never say anything cannot fill the app's places for senders: the one
// silent longest gives way to a new one.
TEST_F(Channel, SilentConnectionsDoNotKeepALaterStartsLinkOut) {
    auto held = InstanceChannel::claim(dir);
    ASSERT_TRUE(held.channel);
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(connectTo(InstanceChannel::socketPath(dir)));
        ASSERT_GE(silent.back(), 0);
        held.channel->poll(judge);
    }
    auto [ok, got] = handOver(*held.channel, "kitshop://open?main");
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, std::vector<std::string>{"kitshop://open?main"});
    for (int fd : silent) ::close(fd);
}

// Without a runtime folder the socket lives in the user's own cache folder, never in a
// shared one whose name another user can guess and make first.
TEST_F(Channel, WithoutARuntimeFolderTheSocketIsInTheUsersCacheFolder) {
    struct SavedEnv {
        std::string name;
        std::optional<std::string> value;
        explicit SavedEnv(std::string n) : name(std::move(n)) {
            if (const char* v = std::getenv(name.c_str())) value = v;
        }
        ~SavedEnv() {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    } runtime("XDG_RUNTIME_DIR"), cache("XDG_CACHE_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    fs::path data = dir / "data";
    fs::create_directories(data);
    const fs::path sock = InstanceChannel::socketPath(data);
    EXPECT_EQ(sock.parent_path(), dir / "cache" / "shopclient" / "links");
    auto held = InstanceChannel::claim(data);
    ASSERT_TRUE(held.channel);
    struct stat st {};
    ASSERT_EQ(::stat(sock.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread sender([&] {
        ok = InstanceChannel::handOver(data, "kitshop://open?main", std::chrono::milliseconds(2000));
        done = true;
    });
    std::vector<std::string> got;
    while (!done)
        for (auto& l : held.channel->poll(judge)) got.push_back(l);
    sender.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, std::vector<std::string>{"kitshop://open?main"});
}

TEST_F(Channel, DifferentFoldersHaveDifferentSockets) {
    fs::path other = dir / "other";
    fs::create_directories(other);
    EXPECT_NE(InstanceChannel::socketPath(dir), InstanceChannel::socketPath(other));
    // Both claims are held at the same time, so neither folder's claim blocks the other.
    auto a = InstanceChannel::claim(dir);
    auto b = InstanceChannel::claim(other);
    EXPECT_TRUE(a.channel);
    EXPECT_TRUE(b.channel);
}

}  // namespace
}  // namespace platform
