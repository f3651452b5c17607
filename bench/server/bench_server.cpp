// Throughput of "/product_info" and "/products" over loopback with 1, 8 and
// 64 concurrent keep-alive clients. Every failed or non-"200" reply counts
// in the "errors" counter, which must stay 0.
#include "shop_server.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

constexpr const char* kKey = "bench-key-0123456789-abcdefghij-klmnopqrstuv";
shop::ShopServer* g_server = nullptr;

std::string form(const std::string& fields) {
    return std::string("content_type=application%2Fx-www-form-urlencoded&Api=") + kKey + "&" + fields;
}

void runRequests(benchmark::State& state, const char* path, const std::function<std::string(std::size_t)>& fields) {
    httplib::Client cli("127.0.0.1", g_server->port());
    cli.set_keep_alive(true);
    cli.set_tcp_nodelay(true);
    cli.set_read_timeout(30, 0);
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7919, errors = 0, bytes = 0;
    for (auto _ : state) {
        auto res = cli.Post(path, form(fields(i++)), "application/x-www-form-urlencoded");
        if (!res || res->status != 200 || res->body.find("\"status\":\"200\"") == std::string::npos) {
            ++errors;
            continue;
        }
        bytes += res->body.size();
    }
    state.counters["errors"] = benchmark::Counter(static_cast<double>(errors));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(state.iterations());
}

const char* kProductIds[] = {"148", "173", "142", "129", "172", "157", "174", "178", "191", "121", "130", "160"};

void BM_ProductInfo(benchmark::State& state) {
    runRequests(state, "/api//product_info",
                [](std::size_t i) { return std::string("id=") + kProductIds[i % std::size(kProductIds)] + "&user_id="; });
}

void BM_ProductsByCategory(benchmark::State& state) {
    runRequests(state, "/api//products", [](std::size_t i) {
        return "type=" + std::to_string(1 + i % 6) + "&limit=50&offset=&user_id=&id=148";
    });
}

BENCHMARK(BM_ProductInfo)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ProductsByCategory)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("shopserver-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    shop::ShopServerOptions opt;
    opt.db_path = (dir / "shop.db").string();
    opt.api_key = kKey;
    opt.seed = true;
    auto server = std::make_unique<shop::ShopServer>(opt);
    if (!server->start()) return 1;
    g_server = server.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server->stop();
    std::filesystem::remove_all(dir);
    return 0;
}
