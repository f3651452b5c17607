// CPU of the app while "main" sits idle (nothing moves but the carousel's page turn every
// few seconds): the app runs headless as its own process, settles for 5 s, then its CPU
// time is read over 20 s, for the whole process and for its main thread. Once against the
// embedded demo shop (inside the app's process) and once against the shop as a process.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kApiKey = "benchkey-idlecpu-0000-000000-000000000000000";

pid_t spawn(std::vector<std::string> args, int stdoutFd = -1) {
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

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// User plus system clock ticks of a process or of one of its threads.
double ticks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    return user + system;
}

void idleMain(benchmark::State& state, bool externalShop) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench-idle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string build = SHOP_BUILD_DIR;
    pid_t shop = -1;
    std::vector<std::string> app{build + "/app/shopclient", "--headless", "--size", "540x960", "--seconds", "40",
                                 "--set", "network=on", "--data-dir", (dir / "data").string()};
    if (externalShop) {
        int out[2];
        if (::pipe(out) != 0) return state.SkipWithError("no pipe");
        shop = spawn({build + "/server/shopserver", "--db", (dir / "shop.sqlite").string(), "--port", "0", "--api-key",
                      kApiKey, "--seed", "--outbox", (dir / "outbox.txt").string()},
                     out[1]);
        ::close(out[1]);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
        ::close(out[0]);
        const auto at = line.find("http://");
        if (shop < 0 || at == std::string::npos) return state.SkipWithError("the shop did not start");
        const std::string api = line.substr(at, line.find_first_of(" \n", at) - at);
        app.insert(app.end(), {"--server", api, "--web-host", api.substr(0, api.size() - 4), "--api-key", kApiKey});
    }
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (auto _ : state) {
        const pid_t pid = spawn(app);
        if (pid < 0) return state.SkipWithError("the app did not start");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const std::string proc = "/proc/" + std::to_string(pid);
        const double p0 = ticks(proc + "/stat"), m0 = ticks(proc + "/task/" + std::to_string(pid) + "/stat");
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const double p1 = ticks(proc + "/stat"), m1 = ticks(proc + "/task/" + std::to_string(pid) + "/stat");
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stop(pid);
        state.counters["process_cpu_pct"] = 100 * (p1 - p0) / hz / span;
        state.counters["main_thread_cpu_pct"] = 100 * (m1 - m0) / hz / span;
    }
    stop(shop);
    std::filesystem::remove_all(dir);
}

void BM_IdleMain_EmbeddedShop(benchmark::State& state) { idleMain(state, false); }
void BM_IdleMain_ExternalShop(benchmark::State& state) { idleMain(state, true); }

}  // namespace

BENCHMARK(BM_IdleMain_EmbeddedShop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleMain_ExternalShop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
