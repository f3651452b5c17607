// shopserver: the reference shop server as a stand-alone program.
#include "program/api_key.h"
#include "program/service_log.h"
#include "shop_server.h"

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <csignal>
#include <ctime>
#include <iostream>
#include <map>

namespace {

// The exit codes, as the manual lists them.
constexpr int kExitStopped = 0;      // stopped by SIGTERM or SIGINT after the drain
// Also returned when a key file was named and no key could be settled on; see the check after
// findApiKey.
constexpr int kExitCannotStart = 1;  // the store, the address or a key file cannot be used
constexpr int kExitUsage = 2;        // wrong options or config file
constexpr int kExitSchemaTooNew = 3; // the database was upgraded by a newer shopserver

// Goes from 0 to 1 once and is polled by main's loop. volatile sig_atomic_t is the type a signal
// handler may write while it interrupts the code that reads it.
volatile std::sig_atomic_t g_stop = 0;
// Sets the flag and nothing else: logging or taking a lock here could deadlock when the signal
// lands inside the same call, so main does the actual stopping.
void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    shop::ShopServerOptions opt;
    std::string apiKey, apiKeyFile, logLevel = "info";
    CLI::App app{"Reference shop server of the kit shop.\n"
                 "Every option can also be given in the file of --config, as \"name = value\" lines with the "
                 "option's long name (\"seed = true\" for a flag)."};
    // Must come before the first add_option, because CLI11 hands these defaults only to options
    // made afterwards. Help then shows the value each variable holds when its option is added, so
    // a default changed in ShopServerOptions appears without an edit here.
    app.option_defaults()->always_capture_default();
    app.get_formatter()->column_width(38);
    app.set_version_flag("--version", "shopserver " SHOP_VERSION);
    app.set_config("--config", "", "Read options from this file (the package's unit uses /etc/shopserver/shopserver.conf)");
    // A name in the config file that matches no option is a parse error and ends in exit code 2,
    // so a misspelt setting cannot go unnoticed.
    app.allow_config_extras(CLI::config_extras_mode::error);
    app.add_option("--db", opt.db_path, "SQLite database file (made when missing), or a postgresql:// address")->required();
    app.add_option("--host", opt.host, "Address to listen on (an IPv6 address without brackets)");
    app.add_option("--port", opt.port, "TCP port; 0 picks a free one")->check(CLI::Range(0, 65535));
    // Kept in a local rather than in opt, since it is only one of three possible sources;
    // findApiKey picks the key once parsing is over.
    app.add_option("--api-key", apiKey,
                   "API key the client sends as \"Api\"; readable by every user on the command line, so a service "
                   "uses --api-key-file or $SHOPSERVER_API_KEY")
;
    app.add_option("--api-key-file", apiKeyFile, "File whose first line is the API key");
    app.add_flag("--seed", opt.seed, "Build the demo shop when the catalogue is empty");
    app.add_option("--demo-password", opt.demo_password, "The password of the demo customer the seed makes (09100000000)")
        ->capture_default_str();
    app.add_option("--outbox", opt.outbox_path, "File that receives the SMS codes, one \"phone code\" line each");
    // The folder is checked while parsing, so a missing one ends with code 2 before the store or
    // the address is touched.
    app.add_option("--static", opt.static_dir, "Folder served from the web root")->check(CLI::ExistingDirectory);
    app.add_option("--code-key-file", opt.code_key_file,
                   "File with the key of pending SMS codes, shared by every process of one shop; made when missing "
                   "(default: a new key in memory)");
    app.add_option("--threads", opt.threads, "Worker threads running requests")->check(CLI::Range(1, 1024));
    app.add_option("--request-deadline-ms", opt.request_deadline_ms,
                   "Time a request has to arrive whole, header and body, from its first byte")
        ->check(CLI::Range(100, 600'000));
    app.add_option("--first-byte-deadline-ms", opt.first_byte_deadline_ms,
                   "Time a new connection has to send its first byte (at most the request deadline)")
        ->check(CLI::Range(100, 600'000));
    app.add_option("--max-connections-per-address", opt.max_connections_per_address,
                   "Connections one client address may hold at once")
        ->check(CLI::Range(1, 100'000));
    // One value per occurrence, so the option does not swallow the arguments after it, and TakeAll
    // keeps every repeat: "--trusted-proxy A --trusted-proxy B" gives the list A, B.
    app.add_option("--trusted-proxy", opt.trusted_proxies,
                   "Address of a reverse proxy whose X-Forwarded-For names the client (repeatable)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--codes-per-address", opt.codes_per_address,
                   "Verification codes one client address may ask for in ten minutes")
        ->check(CLI::Range(1, 100'000));
    app.add_option("--customer-ids-per-address", opt.customer_ids_per_address,
                   "Different customer ids one client address may name in ten minutes")
        ->check(CLI::Range(1, 100'000));
    app.add_option("--drain-timeout-ms", opt.drain_timeout_ms,
                   "On SIGTERM, how long the requests under way may take to be answered")
        ->check(CLI::Range(0, 600'000));
    app.add_flag("--sms-code-in-reply", opt.sms_code_in_reply,
                 "Put the verification code in the \"/sendsms\" reply, for clients that compare it themselves "
                 "(anyone who asks learns the code: tests only)");
    app.add_flag("--legacy-password-change", opt.legacy_password_change,
                 "Accept a password change without the current password shortly after a login (older clients)");
    // Must hold every name the IsMember check below lets through: levels.at() throws on a missing
    // one, and nothing here catches that.
    const std::map<std::string, spdlog::level::level_enum> levels{{"trace", spdlog::level::trace},
                                                                  {"debug", spdlog::level::debug},
                                                                  {"info", spdlog::level::info},
                                                                  {"warn", spdlog::level::warn},
                                                                  {"error", spdlog::level::err}};
    app.add_option("--log-level", logLevel, "Least level logged: trace, debug, info (one line per request), warn, error")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
    // CLI11 reports bad input by throwing. app.exit() prints the message or the help text, and its
    // own non-zero codes are folded into 2 so that callers see only the codes listed above.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with 0.
        return app.exit(e) == 0 ? kExitStopped : kExitUsage;
    }

    // Logs go to stderr: stdout carries only the "listening on" line.
    shop::program::setUpLog(levels.at(logLevel));
    std::string error;
    // Runs after setUpLog so that a failure is logged in the program's own format. `error` is
    // filled only when no key comes back.
    auto key = shop::program::findApiKey(apiKey, apiKeyFile, error);
    if (!key) {
        spdlog::error("{}", error);
        // Without a key file the fault lies in the options or the environment (no key at all, for
        // instance), which is 2; once a file was named, a failure such as an unreadable file is 1.
        return apiKeyFile.empty() ? kExitUsage : kExitCannotStart;
    }
    opt.api_key = *key;
    // Not an option: this program always asks for the request lines, and --log-level decides
    // whether they show.
    opt.access_log = true;

    // Before the "listening on" line: a manager may signal as soon as it reads it.
    std::signal(SIGINT, onSignal);
    // Installed before the server exists, so a signal during start-up only sets the flag. The loop
    // below then ends at its first test and the normal stop still runs, instead of the default
    // action killing the process halfway.
    std::signal(SIGTERM, onSignal);
    shop::ShopServer server(opt);
    // Only a database that is too new has a code of its own; other start failures end as 1.
    if (!server.start())
        return server.startFailure() == shop::StartFailure::SchemaTooNew ? kExitSchemaTooNew : kExitCannotStart;
    // endl rather than a plain newline: stdout to a pipe is fully buffered, and without the flush
    // a waiting parent would not see the line while main sleeps.
    std::cout << "listening on " << server.baseUrl() << std::endl;
    // The sleep is 200,000,000 ns, or 0.2 s. A signal handled on this thread cuts it short; one
    // handled on another thread, or just between the test and the sleep, is noticed at most about
    // 0.2 s late.
    while (!g_stop) {
        timespec ts{0, 200'000'000};
        nanosleep(&ts, nullptr);
    }
    spdlog::info("stopping: answering the requests under way");
    server.stop();
    spdlog::info("stopped");
    return kExitStopped;
}
