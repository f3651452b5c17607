#pragma once
// End-to-end harness: the reference shop and the app as real processes on loopback,
// the app driven through its automation channel.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

// A child process with pipes to its standard input and output.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // posix_spawn, no shell. stderr goes to `stderrFile` (or is dropped when empty).
    bool start(const std::vector<std::string>& argv, const std::string& stderrFile = {});
    bool writeLine(const std::string& line);
    // One line of standard output, or nullopt at the deadline or at end of output.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Waits for the process to end by itself, up to `timeout`; then ends it. Returns the exit code.
    int stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

// Where the build put the programs.
std::filesystem::path builtProgram(const std::string& name);

// `shopserver` on a free loopback port with a seeded demo shop in `dir`.
class LiveShop {
public:
    explicit LiveShop(std::filesystem::path dir, std::string apiKey = "livetest-e2e0000-shop-000000-000000000000000");
    // `shopArgs` go to the shop after the usual ones (such as "--sms-code-in-reply").
    bool start(const std::vector<std::string>& shopArgs = {});
    const std::string& baseUrl() const { return baseUrl_; }   // http://127.0.0.1:PORT/api/
    std::string webRoot() const;                               // http://127.0.0.1:PORT/
    const std::string& apiKey() const { return apiKey_; }
    // One form POST to the shop's API as the app sends it ("content_type" and "Api" first,
    // then `fields` in order); the JSON reply, or an empty object when there is none.
    nlohmann::json call(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) const;
    // A customer registered through the shop's own API, as another phone would; the
    // customer id, or "" when the shop refused.
    std::string registerCustomer(const std::string& phone, const std::string& password,
                                 const std::string& firstName = "سارا") const;
    // The newest code the shop "sent" to this number, from its outbox; "" when none.
    std::string lastSmsCode(const std::string& phone) const;
    std::filesystem::path outbox() const { return dir_ / "outbox.txt"; }
    void stop();

private:
    std::filesystem::path dir_;
    std::string apiKey_;
    std::string baseUrl_;
    ChildProcess process_;
};

// `shopclient --headless --automation` against a shop, with its data in `dataDir`.
class LiveApp {
public:
    LiveApp(const LiveShop& shop, std::filesystem::path dataDir, std::vector<std::string> extraArgs = {});
    bool start();
    // Sends one command and returns its answer (or {"ok":false,"error":"no answer"}).
    nlohmann::json send(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Runs frames until `get TARGET` reports the member `key` equal to `value`, or the timeout.
    bool waitFor(const std::string& target, const std::string& key, const nlohmann::json& value,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool waitForScene(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Logs in through the account tab's login form; true once the account menu shows.
    bool logIn(const std::string& phone, const std::string& password);
    int quit();
    const std::filesystem::path& dataDir() const { return dataDir_; }
    pid_t pid() const { return process_.pid(); }
    // Set before start(): false leaves out "--web-host", so the app finds it on its own.
    bool passWebHost = true;
    // Set before start(): what the app is given in place of the shop's address and key
    // (empty: the shop's own), for tests of a misconfigured app.
    std::string server;
    std::string apiKey;
    // Set before start(): false opens a window (on the display of the test's environment).
    bool headless = true;
    std::filesystem::path logFile() const { return dataDir_ / "shopclient.log"; }
    // The end of the app's log on stderr, for a failed test.
    void printLogTail(std::size_t chars = 6000) const;

private:
    const LiveShop& shop_;
    std::filesystem::path dataDir_;
    std::vector<std::string> extra_;
    ChildProcess process_;
};

// The digits of a text in order, Persian ones as ASCII, everything else dropped:
// "۱٬۲۴۵ تومان" -> "1245", "1,245,000 تومان" -> "1245000".
std::string digits(const std::string& text);

// Every regular file under `dir` whose bytes contain `needle`.
std::vector<std::filesystem::path> filesContaining(const std::filesystem::path& dir, const std::string& needle);

}  // namespace testing_support
