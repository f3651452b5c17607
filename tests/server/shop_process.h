#pragma once
// The shop as a process of its own on a test store, for what an operator sees of it:
// signals, schema versions, health, the config file, the access log.
#include "server_fixture.h"
#include "tests/support/live_shop.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shop::test {

class ShopProcess {
public:
    explicit ShopProcess(std::filesystem::path logFile) : log_(std::move(logFile)) {}
    ~ShopProcess() { process_.stop(std::chrono::milliseconds(0)); }
    // Runs shopserver with `args` (nothing added) and waits for its "listening on" line;
    // false when it ends or stays silent instead.
    bool start(const std::vector<std::string>& args, std::chrono::seconds patience = std::chrono::seconds(120));
    // Waits up to `patience` for the process to end by itself (then ends it); its exit code.
    int waitForExit(std::chrono::milliseconds patience) { return process_.stop(patience); }
    pid_t pid() const { return process_.pid(); }
    int port() const { return port_; }
    // The URL the shop printed, after "listening on ".
    const std::string& url() const { return url_; }
    // What the shop wrote on stderr so far.
    std::string log() const;

private:
    std::filesystem::path log_;
    testing_support::ChildProcess process_;
    int port_ = 0;
    std::string url_;
};

// A folder in the temporary directory, removed with the object.
struct ScratchDir {
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    std::filesystem::path path;
};

inline bool isPostgres(const TestStore& store) { return store.address().rfind("postgres", 0) == 0; }

// shopserver's usual arguments for `store` in `dir`: the database, port 0, the test key.
std::vector<std::string> shopArgs(const TestStore& store, std::vector<std::string> more = {});

// One GET over a new connection (false when nothing came back).
httplib::Result httpGet(int port, const std::string& path, const httplib::Headers& headers = {});

}  // namespace shop::test
