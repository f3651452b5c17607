// Reply parsing speed: a dozen replies can land in one frame, so each must be cheap.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/net/records/envelopes.h"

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

}  // namespace

BENCHMARK_MAIN();
