// Throughput of "/product_info" and "/products" over loopback with 1, 8 and
// 64 concurrent keep-alive clients, against the shop as a process on each
// store: an SQLite file, a PostgreSQL database, and two and four processes on one
// PostgreSQL database (clients spread over them). The PostgreSQL cases run
// when SHOP_TEST_POSTGRES names a server ("postgresql://user@host:port"), as
// scripts/with-postgres.sh sets it:
//   scripts/with-postgres.sh build/bench/server/bench_server
// Every failed or non-"200" reply counts in the "errors" counter, which must stay 0.
#include "db/database.h"
#include "tests/support/live_shop.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr const char* kKey = "bench-key-0123456789-abcdefghij-klmnopqrstuv";

// One or more shop processes on one store; clients pick one by their thread index.
struct Shops {
    // Filled in step with `ports`: once `start` returns true, `ports[i]` belongs to
    // `processes[i]`.
    std::vector<std::unique_ptr<testing_support::ChildProcess>> processes;
    std::vector<int> ports;

    // Spawns every process first and only then waits for their ports, so the processes start up
    // side by side. A false return can leave some already running in `processes`, with `ports`
    // shorter.
    bool start(const std::string& store, int count, const std::filesystem::path& dir) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<testing_support::ChildProcess>();
            // Port 0 lets the system pick a free port, which is read back below. The connection
            // limit is raised because up to 64 clients all come from 127.0.0.1.
            if (!p->start({testing_support::builtProgram("shopserver").string(), "--db", store, "--port", "0", "--api-key", kKey,
                           "--seed", "--max-connections-per-address", "1000"},
                          (dir / ("shop" + std::to_string(processes.size()) + ".log")).string()))
                return false;
            processes.push_back(std::move(p));
        }
        for (auto& p : processes) {
            auto line = p->readLine(std::chrono::seconds(120));
            if (!line || line->rfind("listening on", 0) != 0) return false;
            ports.push_back(std::stoi(line->substr(line->rfind(':') + 1)));
        }
        return true;
    }
};

// Nothing is escaped here: `fields` must already be form-encoded, and the key has only letters,
// digits and hyphens.
std::string form(const std::string& fields) {
    return std::string("content_type=application%2Fx-www-form-urlencoded&Api=") + kKey + "&" + fields;
}

void runRequests(benchmark::State& state, const Shops& shops, const char* path, const std::function<std::string(std::size_t)>& fields) {
    // With four ports, thread 5 takes `ports[1]`, and 64 threads put 16 on each process. `ports`
    // must not be empty, or the remainder divides by zero.
    int port = shops.ports[static_cast<std::size_t>(state.thread_index()) % shops.ports.size()];
    httplib::Client cli("127.0.0.1", port);
    cli.set_keep_alive(true);
    cli.set_tcp_nodelay(true);
    cli.set_read_timeout(30, 0);
    // Spreads the threads over the request mix: thread 0 starts at product "148", while thread 1
    // starts at 7919, whose remainder by 12 is 11, so at "160".
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7919, errors = 0, bytes = 0;
    for (auto _ : state) {
        auto res = cli.Post(path, form(fields(i++)), "application/x-www-form-urlencoded");
        // The reply's JSON carries a status of its own, so an HTTP 200 alone does not count as
        // success.
        if (!res || res->status != 200 || res->body.find("\"status\":\"200\"") == std::string::npos) {
            ++errors;
            continue;
        }
        bytes += res->body.size();
    }
    // Plain counters are summed over the threads, so 0 means that no client saw a failure.
    state.counters["errors"] = benchmark::Counter(static_cast<double>(errors));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // Failed requests count as items too, though their bytes do not; the rate is meaningful only
    // with zero errors.
    state.SetItemsProcessed(state.iterations());
}

const char* kProductIds[] = {"148", "173", "142", "129", "172", "157", "174", "178", "191", "121", "130", "160"};

// Only registers the cases. They keep a reference to `shops`, which must outlive the run in
// `main`.
void registerFor(const std::string& name, const Shops& shops) {
    auto productInfo = [&shops](benchmark::State& state) {
        runRequests(state, shops, "/api//product_info",
                    [](std::size_t i) { return std::string("id=") + kProductIds[i % std::size(kProductIds)] + "&user_id="; });
    };
    auto products = [&shops](benchmark::State& state) {
        // The type cycles through 1 to 6: `i` = 5 asks for 6, and `i` = 6 for 1 again.
        runRequests(state, shops, "/api//products",
                    [](std::size_t i) { return "type=" + std::to_string(1 + i % 6) + "&limit=50&offset=&user_id=&id=148"; });
    };
    // Clients spend much of their time waiting on the socket, so rates are taken from wall time,
    // not the client's CPU time.
    for (auto* b : {benchmark::RegisterBenchmark(("product_info/" + name).c_str(), productInfo),
                    benchmark::RegisterBenchmark(("products/" + name).c_str(), products)})
        b->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(1.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("shopserver-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);

    Shops sqlite, postgres, twoOnPostgres, fourOnPostgres;
    if (!sqlite.start((dir / "shop.db").string(), 1, dir)) return 1;
    registerFor("sqlite", sqlite);

    const char* server = std::getenv("SHOP_TEST_POSTGRES");
    std::string one, two, four;
    if (server) {
        // The process id keeps concurrent runs on one server from colliding over database names.
        one = "shopbench_" + std::to_string(::getpid()) + "_one";
        two = "shopbench_" + std::to_string(::getpid()) + "_two";
        four = "shopbench_" + std::to_string(::getpid()) + "_four";
        // A database is created from a connection to another one, here the server's "postgres"
        // database.
        auto admin = shop::db::open(std::string(server) + "/postgres");
        for (const auto& name : {one, two, four}) admin->exec("CREATE DATABASE " + name);
        if (!postgres.start(std::string(server) + "/" + one, 1, dir) || !twoOnPostgres.start(std::string(server) + "/" + two, 2, dir) ||
            !fourOnPostgres.start(std::string(server) + "/" + four, 4, dir))
            return 1;
        registerFor("postgres", postgres);
        registerFor("postgres_two_processes", twoOnPostgres);
        registerFor("postgres_four_processes", fourOnPostgres);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shops stop before their databases and directory are removed. Without a PostgreSQL server
    // the last three are empty and are passed over.
    for (Shops* s : {&sqlite, &postgres, &twoOnPostgres, &fourOnPostgres})
        for (auto& p : s->processes) p->stop(std::chrono::milliseconds(0));
    if (server) {
        auto admin = shop::db::open(std::string(server) + "/postgres");
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        admin->exec("DROP DATABASE IF EXISTS " + one + " WITH (FORCE)");
        admin->exec("DROP DATABASE IF EXISTS " + two + " WITH (FORCE)");
        admin->exec("DROP DATABASE IF EXISTS " + four + " WITH (FORCE)");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
