// The program as a service manager runs it: options from a config file, the API key
// from a file or the environment, the access log, journald's priorities, an IPv6 address.
#include "shop_process.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

namespace shop::test {
namespace {

using namespace std::chrono_literals;

// Runs the shop as a process of its own and judges it from outside: by its HTTP replies, exit
// code, log, the files it makes and the rows in its store. Each test has its own scratch directory
// and store, writes the config, key or log files the process will need, and only then starts it.
// Environment variables must likewise be set before the start, because a process inherits them at
// that moment. apiStatus is the usual probe of whether a key is accepted: it gives the status
// inside the reply's JSON, or "no answer" when no reply came.
std::string apiStatus(int port, const std::string& key) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(20, 0);
    auto res = cli.Post("/api/get_state", clientForm({}, key), "application/x-www-form-urlencoded");
    return res ? Json::parse(res->body, nullptr, false).value("status", "unreadable") : "no answer";
}

// The temporary stream closes at the end of the statement, so the text is in the file before a
// process started afterwards reads it. An existing file is replaced.
void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// Sets an environment variable for one test; the shop inherits it.
struct ScopedEnv {
    // Only the pointer to the name is kept for the destructor, so the name must outlive the
    // object; the callers pass string literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name_); }
    const char* name_;
};

TEST(Program, TakesEveryOptionFromTheConfigFileAndTheKeyFromAFile) {
    ScratchDir dir("conf");
    TestStore store(dir.path);
    // The newline at the end is not part of the key: the shop started with this file must still
    // accept the bare key.
    write(dir.path / "api.key", std::string(kApiKey) + "\n");
    // The file mixes a comment line, a quoted value and unquoted ones. Port 0 lets the system
    // choose a free port, which shop.port() then tells.
    write(dir.path / "shop.conf", "# the shop of the test\n"
                                  "db = \"" + store.address() + "\"\n"
                                  "port = 0\n"
                                  "host = 127.0.0.1\n"
                                  "api-key-file = " + (dir.path / "api.key").string() + "\n"
                                  "seed = true\n"
                                  "threads = 3\n"
                                  "outbox = " + (dir.path / "outbox.txt").string() + "\n"
                                  "code-key-file = " + (dir.path / "code.key").string() + "\n"
                                  "request-deadline-ms = 5000\n"
                                  "max-connections-per-address = 20\n"
                                  "codes-per-address = 5\n"
                                  "drain-timeout-ms = 3000\n"
                                  "legacy-password-change = false\n"
                                  "sms-code-in-reply = true\n"
                                  "log-level = debug\n");
    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start({"--config", (dir.path / "shop.conf").string()})) << shop.log();
    EXPECT_EQ(apiStatus(shop.port(), kApiKey), "200");
    // A wrong key is tried too, since a 200 alone would not show that the key from the file is
    // being compared.
    EXPECT_EQ(apiStatus(shop.port(), "another-key-of-forty-characters-000000000"), "401");
    EXPECT_EQ(store.queryInt("SELECT COUNT(*) FROM products"), 58) << "seed = true was not read";
    EXPECT_TRUE(std::filesystem::exists(dir.path / "code.key")) << "code-key-file was not read";
    httplib::Client cli("127.0.0.1", shop.port());
    auto sms = cli.Post("/api/sendsms", clientForm({{"phone", "09121110001"}, {"type", "0"}}), "application/x-www-form-urlencoded");
    ASSERT_TRUE(sms);
    // The reply's data is the code itself, five characters long, because the file turned
    // sms-code-in-reply on.
    EXPECT_EQ(Json::parse(sms->body, nullptr, false)["data"].get<std::string>().size(), 5u) << "sms-code-in-reply was not read";
    // The command line wins over the file.
    EXPECT_EQ(shop.waitForExit(0ms), 0);
    ShopProcess second(dir.path / "second.log");
    // The file says debug and the argument says warn. The request below gives the shop something
    // to log at info, so its absence from the log shows that the argument won.
    ASSERT_TRUE(second.start({"--config", (dir.path / "shop.conf").string(), "--log-level", "warn"}));
    EXPECT_EQ(apiStatus(second.port(), kApiKey), "200");
    EXPECT_EQ(second.log().find("get_state"), std::string::npos) << "info lines at level warn";
}

TEST(Program, TakesTheKeyFromTheEnvironment) {
    ScratchDir dir("env");
    TestStore store(dir.path);
    // Declared before the start so that the shop inherits it; the arguments below name no key.
    ScopedEnv key("SHOPSERVER_API_KEY", kApiKey);
    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start({"--db", store.address(), "--port", "0"})) << shop.log();
    EXPECT_EQ(apiStatus(shop.port(), kApiKey), "200");
}

TEST(Program, RefusesBadStartsWithTheirReason) {
    ScratchDir dir("refuse");
    TestStore store(dir.path);
    // This file does hold a key, so that the unknown name "colour" is what the start fails on and
    // not a missing key.
    write(dir.path / "unknown.conf", "db = " + store.address() + "\napi-key = abc\ncolour = blue\n");
    // A key file with nothing but a newline counts as empty.
    write(dir.path / "empty.key", "\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Null leaves the variable unset. The "key twice" case gives "abc" as an argument and
        // "def" here, and two sources are refused even before asking which is right.
        const char* environmentKey;
        // 2 stands for options that are wrong, missing or contradictory, an absent config file
        // included; 1 is for a key file that cannot be read or is empty.
        int exitCode;
        std::string message;
    } cases[] = {
        {"no key", {"--db", store.address()}, nullptr, 2, "no API key"},
        {"key twice", {"--db", store.address(), "--api-key", "abc"}, "def", 2, "more than once"},
        {"key file missing", {"--db", store.address(), "--api-key-file", (dir.path / "none.key").string()}, nullptr, 1,
         "cannot read the API key file"},
        {"key file empty", {"--db", store.address(), "--api-key-file", (dir.path / "empty.key").string()}, nullptr, 1,
         "is empty"},
        {"unknown config key", {"--config", (dir.path / "unknown.conf").string()}, nullptr, 2, "colour"},
        {"config file missing", {"--config", (dir.path / "none.conf").string()}, nullptr, 2, "none.conf"},
        {"bad log level", {"--db", store.address(), "--api-key", "abc", "--log-level", "loud"}, nullptr, 2, "loud"},
    };
    for (const auto& c : cases) {
        // Lives for one round of the loop, so the variable is gone again before the next case
        // starts its shop.
        std::optional<ScopedEnv> env;
        if (c.environmentKey) env.emplace("SHOPSERVER_API_KEY", c.environmentKey);
        // Usage errors go to stderr as well as the log's errors.
        const auto log = dir.path / (std::string(c.what) + ".log");
        ShopProcess shop(log);
        EXPECT_FALSE(shop.start(c.args, 20s)) << c.what;
        EXPECT_EQ(shop.waitForExit(10s), c.exitCode) << c.what << ": " << shop.log();
        EXPECT_NE(shop.log().find(c.message), std::string::npos) << c.what << ": " << shop.log();
    }
}

TEST(Program, LogsEachRequestWithoutItsBodyAndMarksPrioritiesForTheJournal) {
    ScratchDir dir("log");
    TestStore store(dir.path);
    const auto logFile = dir.path / "shop.log";
    // The file must exist before stat, because the variable below names it by device and inode.
    // The shop has to write into this same file; a new one in its place would have another inode.
    write(logFile, "");
    struct stat st{};
    ASSERT_EQ(::stat(logFile.c_str(), &st), 0);
    // As systemd tells a service that its stderr is the journal.
    ScopedEnv journal("JOURNAL_STREAM", std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
    ShopProcess shop(logFile);
    ASSERT_TRUE(shop.start(shopArgs(store)));
    httplib::Client cli("127.0.0.1", shop.port());
    ASSERT_TRUE(cli.Post("/api/login", clientForm({{"phone", "09121110002"}, {"password", "hunter2-secret"}}),
                         "application/x-www-form-urlencoded"));
    // The path decodes to a newline and a quote. The log must show them as \x0a and \x22, or a
    // request could break its entry into two lines.
    ASSERT_TRUE(httpGet(shop.port(), "/a%0A%22b"));
    // The log is read after the process has ended, so that the lines of both requests are in it.
    EXPECT_EQ(shop.waitForExit(0ms), 0);

    const std::string log = shop.log();
    // <6> is the info priority in the form journald reads at the start of a line.
    EXPECT_NE(log.find("<6>127.0.0.1 POST /api/login 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("<6>127.0.0.1 GET /a\\x0a\\x22b 404 "), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << "a form body reached the log";
    EXPECT_EQ(log.find("09121110002"), std::string::npos) << "a form body reached the log";
    // Every line carries its priority, and nothing else precedes it (journald reads it there).
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.size() > 3 && line[0] == '<' && line[2] == '>') << line;
}

TEST(Program, PrintsABracketedUrlForAnIpv6Host) {
    if (!std::filesystem::exists("/proc/net/if_inet6")) GTEST_SKIP() << "no IPv6 on this machine";
    ScratchDir dir("ipv6");
    TestStore store(dir.path);
    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start(shopArgs(store, {"--host", "::1"}))) << shop.log();
    // The brackets keep the colons of the address apart from the one before the port; the client
    // below takes the bare address.
    EXPECT_EQ(shop.url(), "http://[::1]:" + std::to_string(shop.port()) + "/api/");
    httplib::Client cli("::1", shop.port());
    auto res = cli.Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace shop::test
