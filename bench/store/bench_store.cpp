// Preference store costs per frame: the frame loop flushes at the end of every frame.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/store/memory_stores.h"
#include "platform/store/sqlite_pref_store.h"

namespace {

// Measures the SQLite preference store in four situations: writes with a flush, a flush with
// nothing new, writes alone and reads. Each benchmark makes its own temporary folder and a fresh
// store in it, and does its preparation before the timed loop. The folder is declared ahead of the
// store, so it is destroyed after it and the database file is removed only once the store is gone.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-store-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` then holds the real path.
        // Without a folder nothing can be measured, hence the abort.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~BenchFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::string> keys(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("key" + std::to_string(i));
    return names;
}

// A frame that changes ten keys (half text, half integers), then flushes.
void BM_FrameOfTenWritesThenFlush(benchmark::State& state) {
    BenchFolder folder;
    platform::MemoryCredentialStore credentials;
    auto store = platform::SqlitePrefStore::open(folder.path() / "prefs.sqlite", credentials);
    const auto names = keys(10);
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 10; ++i) {
            // The frame number is part of each value, so no write repeats what the key already
            // holds: frame 1 stores "value 1" in key0 and 1 in key1.
            if (i % 2) store->setInt(names[i], frame);
            else store->setString(names[i], "value " + std::to_string(frame));
        }
        store->flush();
    }
    // Ten items per iteration, so the rate reads as writes and not as frames.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_FrameOfTenWritesThenFlush)->Unit(benchmark::kMicrosecond);

// The usual frame: nothing written, the flush has nothing to do.
void BM_EmptyFrameFlush(benchmark::State& state) {
    BenchFolder folder;
    platform::MemoryCredentialStore credentials;
    auto store = platform::SqlitePrefStore::open(folder.path() / "prefs.sqlite", credentials);
    store->setString("login", "true");
    // The one write is flushed before timing, which leaves the flushes in the loop with nothing
    // pending.
    store->flush();
    for (auto _ : state) store->flush();
}
BENCHMARK(BM_EmptyFrameFlush);

// Writes alone, as a controller sees them within a frame.
void BM_WriteOnly(benchmark::State& state) {
    BenchFolder folder;
    platform::MemoryCredentialStore credentials;
    auto store = platform::SqlitePrefStore::open(folder.path() / "prefs.sqlite", credentials);
    const auto names = keys(40);
    std::int32_t n = 0;
    for (auto _ : state) {
        ++n;
        // Goes round the 40 keys with a rising value: key1 gets 1, then 41, then 81. Nothing is
        // flushed inside the loop.
        store->setInt(names[static_cast<std::size_t>(n) % names.size()], n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOnly);

void BM_ReadText(benchmark::State& state) {
    BenchFolder folder;
    platform::MemoryCredentialStore credentials;
    auto store = platform::SqlitePrefStore::open(folder.path() / "prefs.sqlite", credentials);
    // Forty other keys surround the one that is read, so the lookup doesn't run on a store with a
    // single entry.
    for (const auto& name : keys(40)) store->setString(name, "some value");
    store->setString("productinformationtxt", "1234");
    store->flush();
    for (auto _ : state) benchmark::DoNotOptimize(store->getString("productinformationtxt"));
}
BENCHMARK(BM_ReadText);

}  // namespace

BENCHMARK_MAIN();
