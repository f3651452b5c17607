// Small form POSTs on one reused loopback connection, against the same server in the same
// run. Like with like: CurlTransport sleeping in its wait between polls beside a blocking
// libcurl loop with a reused easy handle (prints the ratio); and the round trip as a task
// sees it inside the running loop: from starting the task to its resumption.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/app_context.h"
#include "platform/loop/frame_loop.h"
#include "platform/loop/task.h"
#include "platform/net/curl_transport.h"
#include "platform/store/memory_stores.h"
#include "platform/net/form.h"

namespace {

// Comes to 62 bytes in UTF-8, where each of the three Persian letters takes two. The benchmarks
// check a reply by this length, not by its text.
const std::string kReply = R"({"status":"200","data":{"user_ID":"17","upro_fname":"علی"}})";

// Answers a POST to any path with kReply from a thread of its own, so the measured loops stay on
// the benchmark's thread. That thread captures this, so the object must stay in place until the
// destructor has joined it.
class BenchServer {
public:
    BenchServer() {
        // Without this, Nagle's algorithm can hold back a small write until an earlier one is
        // acknowledged, and that delay would swamp a loopback round trip.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(100'000'000);  // one connection for the whole run
        server_.Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kReply, "application/json");
        });
        // Binding comes before the thread starts, so the port is settled by the time url() can be
        // called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~BenchServer() {
        // stop() makes the listening call return; join() would otherwise wait forever, and
        // destroying a thread that is still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return platform::joinUrl("http://127.0.0.1:" + std::to_string(port_) + "/api/", "/login"); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Built on first use and shared by all three benchmarks and their repetitions. It is constructed
// after kReply and so destroyed before it, which keeps the reply valid for as long as the handler
// can run.
BenchServer& server() {
    static BenchServer instance;
    return instance;
}

// Encoded once, so encoding stays out of the timed loops and every request carries the same bytes.
// BlockingEasyLoop also relies on the string living until exit.
const std::string& body() {
    static const std::string encoded = platform::encodeForm({{"content_type", "application/x-www-form-urlencoded"},
                                                             {"Api", "abcd1234-efgh567-ij89-klmn01-opqrstuvwxyz234"},
                                                             {"phone", "09121234567"},
                                                             {"password", "not-a-real-one"}});
    return encoded;
}

void CurlTransportWaiting(benchmark::State& state) {
    platform::CurlTransport transport;
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Post;
    request.url = server().url();
    request.body = body();
    request.contentType = "application/x-www-form-urlencoded";
    for (auto _ : state) {
        transport.start(request);
        std::vector<std::pair<platform::TransferId, platform::HttpResult>> done;
        std::vector<platform::WaitFd> none;
        // One transfer is in flight at a time, so done[0] is the one just started. A failed
        // transfer ends this loop too and is caught by the completed check below; the 1000 ms is
        // just the longest single sleep.
        while (done.empty()) {
            transport.wait(none, std::chrono::milliseconds(1000));
            transport.poll();
            done = transport.takeFinished();
        }
        if (!done[0].second.completed || done[0].second.body.size() != kReply.size()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

class AlwaysReachable final : public platform::Reachability {
public:
    bool reachable() override { return true; }
};

// A task started between frames fetches and resumes; frames go on at 60 a second.
void TaskRoundTripInRunningLoop(benchmark::State& state) {
    // These are declared ahead of the context and the loop that are built on them, so they are
    // destroyed after both.
    platform::MemoryPrefStore prefs;
    platform::CurlTransport transport;
    AlwaysReachable network;
    platform::Settings settings;
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    platform::AppContext app({prefs, transport, network, settings, clock}, registry, ".");
    platform::FrameLoop loop(app);
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Post;
    request.url = server().url();
    request.body = body();
    request.contentType = "application/x-www-form-urlencoded";
    std::size_t got = 0;
    for (auto _ : state) {
        // Zero means the task has not resumed yet, and the loop turns until that changes. It has
        // to be reset for each round trip, or the wait would end at once on the previous result.
        got = 0;
        // The lambda captures nothing on purpose: it is a temporary that is gone after this
        // statement, while the coroutine runs on. Parameters are kept in the coroutine's frame, so
        // r is its own copy of the request, and out refers to got, which outlives the iteration.
        app.scheduler().start(nullptr, "round trip", [](platform::HttpRequest r, std::size_t& out) -> platform::Task {
            platform::HttpResult result = co_await platform::fetch(std::move(r));
            // A failure is reported as 1: not zero, so the wait ends, and not 62, so the length
            // check rejects it.
            out = result.completed ? result.body.size() : 1;
        }(request, got));
        while (got == 0) loop.turn();
        if (got != kReply.size()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    // kAvgIterations divides the total by the iterations: 120 frames over 6000 round trips would
    // show as 0.02 frames per trip.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(loop.frames()), benchmark::Counter::kAvgIterations);
}

// libcurl may deliver one body in several pieces, so they are appended, and the caller clears the
// string before each request. Returning anything but the full byte count would make libcurl abort
// the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BlockingEasyLoop(benchmark::State& state) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // A header name with nothing after the colon tells libcurl to leave out the header it would
    // otherwise add itself.
    headers = curl_slist_append(headers, "Expect:");
    headers = curl_slist_append(headers, "Accept:");
    std::string reply;
    const std::string url = server().url();
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body().size()));
    // libcurl keeps this pointer without copying the data, which works because body() returns a
    // static string. The size is set separately, so no terminator is needed.
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body().data());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &reply);
    for (auto _ : state) {
        reply.clear();
        if (curl_easy_perform(easy.get()) != CURLE_OK || reply.size() != kReply.size()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    // The handle refers to this list during each transfer, so it is freed only after the last one.
    // The loop leaves by break, not return, so a failed run gets here as well.
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations());
}

// Wall time is the measure because the thread sleeps while it waits, which CPU time would miss.
// The repetitions are what produce the median that RatioReporter picks up.
BENCHMARK(CurlTransportWaiting)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TaskRoundTripInRunningLoop)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BlockingEasyLoop)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median round trips per second of each benchmark to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const auto it = run.counters.find("items_per_second");
            // function_name is the bare name, without suffixes for options such as the
            // repetitions, so printRatio can look it up directly. The task benchmark sets no item
            // count and therefore never enters the map.
            if (it != run.counters.end()) medians_[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const {
        const auto ours = medians_.find("CurlTransportWaiting");
        const auto plain = medians_.find("BlockingEasyLoop");
        // Either median is absent when a command-line filter leaves its benchmark out; then no
        // ratio is printed. With 9000 against 10000 trips a second the ratio is 0.9, just at the
        // goal.
        if (ours == medians_.end() || plain == medians_.end() || plain->second <= 0) return;
        std::cout << "\nround trips/s (median): CurlTransport " << static_cast<long>(ours->second)
                  << ", blocking easy loop " << static_cast<long>(plain->second)
                  << ", ratio " << ours->second / plain->second << " (goal >= 0.9)\n";
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::info);  // per-request debug lines would be measured too
    // Repetitions of the two loops take turns, so a busy machine weighs on both alike.
    // A flag given on the command line comes later and wins.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Goes in right after the program name. The array holds only a pointer into the string, so the
    // string must outlive the parsing.
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count, so whatever remains after the
    // program name is unrecognized and ends the run.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
