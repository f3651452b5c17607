#pragma once
// Programs of the build as processes for the benchmarks: spawned without a shell, and the
// reference shop started on a free loopback port with its API address read back.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench_support {

// Standard output to `stdoutFd` when given, standard error dropped; -1 when it failed.
inline pid_t spawnProgram(std::vector<std::string> args, int stdoutFd = -1) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void stopProgram(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// `shopserver --seed` with its files in `dir`, as long as this lives.
struct ShopProcess {
    pid_t pid = -1;
    std::string apiUrl;  // http://127.0.0.1:PORT/api/, empty when it did not start

    ShopProcess(const std::filesystem::path& dir, const std::string& apiKey) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid = spawnProgram({std::string(SHOP_BUILD_DIR) + "/server/shopserver", "--db", (dir / "shop.sqlite").string(),
                            "--port", "0", "--api-key", apiKey, "--seed", "--outbox", (dir / "outbox.txt").string()},
                           out[1]);
        ::close(out[1]);
        // It prints "listening on http://127.0.0.1:PORT/api/" once it serves.
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
        ::close(out[0]);
        const auto at = line.find("http://");
        if (pid > 0 && at != std::string::npos) apiUrl = line.substr(at, line.find_first_of(" \n", at) - at);
    }
    ~ShopProcess() { stopProgram(pid); }
    ShopProcess(const ShopProcess&) = delete;
    ShopProcess& operator=(const ShopProcess&) = delete;
    // The web root: the API address without its "api/".
    std::string root() const { return apiUrl.empty() ? std::string() : apiUrl.substr(0, apiUrl.size() - 5); }
};

}  // namespace bench_support
