// From starting the app (its embedded demo shop included) to its first frame, on a fresh
// data folder, where the shop seeds its catalogue, and on one seeded before. The app runs
// as a process, headless at 1080 x 1920, answering "frames 1" after its first frame.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Milliseconds from the spawn to the answer of "frames 1"; < 0 when it did not come.
double timeToFirstFrame(const fs::path& dataDir) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
    auto began = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::close(in[1]);
        ::close(out[0]);
        std::string dir = dataDir.string();
        ::execl(SHOP_CLIENT, SHOP_CLIENT, "--headless", "--automation", "--size", "1080x1920", "--data-dir", dir.c_str(),
                "--log-level", "warn", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    const char cmd[] = "frames 1\n";
    double ms = -1;
    if (::write(in[1], cmd, sizeof cmd - 1) == static_cast<ssize_t>(sizeof cmd - 1)) {
        char c;
        while (::read(out[0], &c, 1) == 1)
            if (c == '\n') {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                break;
            }
    }
    const char quit[] = "quit\n";
    (void)!::write(in[1], quit, sizeof quit - 1);
    ::close(in[1]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ms;
}

void run(benchmark::State& state, bool seeded) {
    fs::path dir = fs::temp_directory_path() / ("bench-first-frame-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    if (seeded && timeToFirstFrame(dir) < 0) return state.SkipWithError("the app did not start");
    for (auto _ : state) {
        if (!seeded) fs::remove_all(dir);
        double ms = timeToFirstFrame(dir);
        if (ms < 0) return state.SkipWithError("the app did not answer");
        state.SetIterationTime(ms / 1000);
    }
    fs::remove_all(dir);
}

void BM_FirstFrameFreshDataFolder(benchmark::State& state) { run(state, false); }
void BM_FirstFrameSeededDataFolder(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_FirstFrameFreshDataFolder)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameSeededDataFolder)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
