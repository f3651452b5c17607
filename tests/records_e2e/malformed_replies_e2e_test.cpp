// The running app against a local peer that answers its home feed lists with the public
// JSON test cases, one case per reply: each ends as records or on the quiet failure path,
// and the app keeps answering, with its memory in bounds.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/live_shop.h"

namespace {

using namespace std::chrono_literals;

// Gives the bodies in file name order, since a directory iterator promises no order and the peer
// deals them out by index. The names are needed just for the sort, so they are dropped at the end.
std::vector<std::string> loadCases() {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& entry : std::filesystem::directory_iterator(JSON_CASES_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Binary mode and stream iterators keep every byte, so cases with odd line ends or broken
        // text reach the app as they are.
        named.emplace_back(entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(named.begin(), named.end());
    std::vector<std::string> bodies;
    for (auto& [name, text] : named) bodies.push_back(std::move(text));
    return bodies;
}

// Peak resident memory of a process, in kB (0 when unknown).
long peakKilobytes(pid_t pid) {
    // If the entry cannot be opened, the loop below does not run and the result is 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The six characters of the label are cut off; stol then skips the blanks and stops before the
    // unit, so "VmHWM:  2048 kB" gives 2048.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The peer deals out one case per list request while this thread drives the app over its command
// lines, pressing for new lists until the counter has passed the last case.
TEST(MalformedReplies, EveryCaseAsAFeedReplyLeavesTheAppRunning) {
    const auto cases = loadCases();
    ASSERT_EQ(cases.size(), 318u);
    // Counts the list requests answered so far. It is atomic because the peer's handlers run on
    // other threads than the loops that watch it.
    std::atomic<std::size_t> next{0};
    httplib::Server peer;
    peer.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        const bool list = req.path.ends_with("/popular") || req.path.ends_with("/last_products") ||
                          req.path.ends_with("/most_selling");
        // fetch_add gives each list request its own case, even when several arrive together. Other
        // posts take the index past the end, and so get the empty list, as do list requests after
        // the last case.
        const std::size_t k = list ? next.fetch_add(1) : cases.size();
        res.set_content(k < cases.size() ? cases[k] : std::string(R"({"status":"200","data":[]})"), "application/json");
    });
    peer.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // The port must be known before the app starts, as it goes into the addresses on its command
    // line.
    const int port = peer.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { peer.listen_after_bind(); });
    const std::string root = "http://127.0.0.1:" + std::to_string(port) + "/";

    const auto dir = std::filesystem::temp_directory_path() / ("malformed-replies-" + std::to_string(::getpid()));
    // A process number can come round again, so a directory left under the same name is cleared
    // first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing_support::ChildProcess app;
    ASSERT_TRUE(app.start({testing_support::builtProgram("shopclient").string(), "--headless", "--automation", "--size",
                           "270x480", "--server", root + "api/", "--web-host", root, "--api-key",
                           "abcdefgh-ijklmno-pqrs-tuvwxy-z0123456789abcd", "--data-dir", (dir / "data").string(),
                           "--set", "network=on"},
                          (dir / "stderr.log").string()));
    // One command, one reply line. A missing reply becomes an empty string, which holds none of
    // the texts looked for, so the loops below go on to their deadline.
    auto send = [&](const std::string& command) {
        app.writeLine(command);
        return app.readLine(30s).value_or("");
    };
    // Both loops share these 120 seconds, so a slow start leaves less time for the cases.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (send("scene").find("\"main\"") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        send("frames 5");

    // Each round re-reads the three lists and waits until their replies were taken.
    while (next < cases.size() && std::chrono::steady_clock::now() < deadline) {
        // Taken before the press, so that replies served during it count towards the round. The
        // cap matters near the end: from 317 the wait is for 318, not 320.
        const std::size_t before = next;
        ASSERT_NE(send("press image.startall").find("\"ok\":true"), std::string::npos);
        while (next < std::min(before + 3, cases.size()) && std::chrono::steady_clock::now() < deadline) send("frames 1");
        // The counter rises when the peer picks a reply, before the app has read it; these frames
        // give the last replies time to be taken.
        send("frames 3");
    }
    // The loops also end quietly at the deadline, so this is the check that tells a full run from
    // a stalled one.
    EXPECT_GE(next.load(), cases.size()) << "the app stopped asking";
    EXPECT_NE(send("scene").find("\"main\""), std::string::npos) << "the app no longer answers";
    // Read while the app still runs, because its entry under /proc goes away with it.
    const long peak = peakKilobytes(app.pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 512 * 1024) << "peak memory in kB";
    app.writeLine("quit");
    EXPECT_EQ(app.stop(), 0);
    // Makes listen_after_bind return; without it the join would wait forever.
    peer.stop();
    serving.join();
    std::filesystem::remove_all(dir);
}

}  // namespace
