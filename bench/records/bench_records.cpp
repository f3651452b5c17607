// Reply parsing speed: a dozen replies can land in one frame, so each must be cheap. And
// what huge list replies cost: peak heap while one is read (against its size) and the time
// its completion step would hold the frame.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/net/records/envelopes.h"

// Heap in use and its peak, for the replies' memory figures. The replaced operators pair
// malloc with free themselves, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace heap {
std::atomic<std::size_t> now{0}, peak{0};
}

void* operator new(std::size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    const std::size_t in = heap::now.fetch_add(size) + size;
    std::size_t seen = heap::peak.load();
    while (in > seen && !heap::peak.compare_exchange_weak(seen, in)) {
    }
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    heap::now.fetch_sub(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// A list reply shaped like a product list: 50 records with Persian names, pictures,
// slides and related products, about 30 KB.
std::string productListReply(int records) {
    std::string body = R"({"status":"200","data":[)";
    for (int i = 0; i < records; ++i) {
        const std::string n = std::to_string(i);
        if (i) body += ',';
        body += R"({"id":")" + n + R"(","name":"کیت چوبی مدل شماره )" + n +
                R"(","price":"1,250,000","is_big":")" + (i % 3 ? "0" : "1") +
                R"(","is_fave":)" + (i % 2 ? "true" : "false") +
                R"(,"img":"https://shop.example/images/products/)" + n + R"(/main.jpg",)" +
                R"("img_gallery":"https://shop.example/images/products/)" + n + R"(/gallery.jpg",)" +
                R"("img1":["https://shop.example/slides/)" + n + R"(-1.jpg","https://shop.example/slides/)" + n +
                R"(-2.jpg"],"city":"اصفهان","jens_name":"چوب راش","pro_type":"2","pro_vazn":)" + n +
                R"(,"post_price":12000,"kashk":1,"mortabet1":[{"id":"7)" + n +
                R"(","name":"کیت مرتبط","is_big":"0","img":"https://shop.example/images/related/)" + n +
                R"(.jpg"}],"text":"توضیح کوتاه درباره این محصول برای نمایش در فهرست"})";
    }
    body += "]}";
    return body;
}

void BM_ProductListReply50(benchmark::State& state) {
    const std::string body = productListReply(50);
    for (auto _ : state) {
        auto reply = platform::PhotoData::CreateFromJSON(body);
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ProductListReply50)->Unit(benchmark::kMicrosecond);

void BM_LoginReply(benchmark::State& state) {
    const std::string body =
        R"({"status":"200","data":{"user_ID":"1024","uacc_username":"09121234567",)"
        R"("upro_fname":"مریم","upro_lname":"احمدی","uacc_email":"m@example.org",)"
        R"("upro_reg_id":"abcdefghijklm","upro_state":"8","upro_city":"112",)"
        R"("state_name":"تهران","upro_citiy_Name":"تهران","upro_address":"خیابان آزادی، پلاک ۱۲",)"
        R"("code_posti":"1234567890","upro_tell":"02112345678"}})";
    for (auto _ : state) {
        auto reply = platform::PhotoData1::CreateFromJSON(body);
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LoginReply)->Unit(benchmark::kMicrosecond);

std::string tinyRecords(std::size_t count) {
    std::string body = R"({"status":"200","data":[)";
    for (std::size_t i = 0; i < count; ++i) body += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i % 10) + "\"}";
    return body + "]}";
}

// One large reply read with the given record limit: time per read, and the peak heap above
// what was in use before, as a multiple of the reply's size.
void hugeReply(benchmark::State& state, const std::string& body, std::size_t limit) {
    std::size_t records = 0;
    double worst = 0;
    for (auto _ : state) {
        const std::size_t before = heap::now.load();
        heap::peak.store(before);
        auto reply = platform::PhotoData::CreateFromJSON(body, limit);
        worst = std::max(worst, static_cast<double>(heap::peak.load() - before));
        records = reply ? reply->data.size() : 0;
        benchmark::DoNotOptimize(reply);
    }
    state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
    state.counters["records"] = static_cast<double>(records);
    state.counters["peak_MB"] = worst / 1e6;
    state.counters["peak_x_size"] = worst / static_cast<double>(body.size());
}

void BM_HugeTinyList_Limit6(benchmark::State& state) {
    static const std::string body = tinyRecords(1'200'000);
    hugeReply(state, body, 6);
}
void BM_HugeTinyList_NoLimit(benchmark::State& state) {
    static const std::string body = tinyRecords(1'200'000);
    hugeReply(state, body, platform::PhotoData::kMaxRecords);
}
// Just under the transport's 16 MiB cap: product records, and 50 records of long texts.
void BM_FullSizeProductList(benchmark::State& state) {
    static const std::string body = productListReply(16 * 1024 * 1024 / 1100);
    hugeReply(state, body, platform::PhotoData::kMaxRecords);
}
void BM_FullSizeLongTexts50(benchmark::State& state) {
    static const std::string body = [] {
        std::string b = R"({"status":"200","data":[)";
        for (int i = 0; i < 50; ++i) b += std::string(i ? "," : "") + R"({"text":")" + std::string(330'000, 'x') + R"("})";
        return b + "]}";
    }();
    hugeReply(state, body, platform::PhotoData::kMaxRecords);
}
BENCHMARK(BM_HugeTinyList_Limit6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeTinyList_NoLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSizeProductList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSizeLongTexts50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
