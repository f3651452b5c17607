// shopserver: the reference shop server as a stand-alone program.
#include "shop_server.h"

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    // Logs go to stderr: stdout carries only the "listening on" line.
    spdlog::set_default_logger(spdlog::stderr_color_mt("shopserver"));

    shop::ShopServerOptions opt;
    CLI::App app{"Reference shop server"};
    app.set_version_flag("--version", "shopserver " SHOP_VERSION);
    app.add_option("--db", opt.db_path, "SQLite database file, or a postgresql:// address")->required();
    app.add_option("--port", opt.port, "TCP port; 0 picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--api-key", opt.api_key, "API key the client sends as \"Api\"")->required();
    app.add_flag("--seed", opt.seed, "Build the demo shop when the catalogue is empty");
    app.add_option("--outbox", opt.outbox_path, "File that receives the SMS codes, one \"phone code\" line each");
    app.add_option("--static", opt.static_dir, "Folder served from the web root")->check(CLI::ExistingDirectory);
    app.add_option("--host", opt.host, "Address to listen on");
    app.add_option("--code-key-file", opt.code_key_file,
                   "File with the key of pending SMS codes, shared by every process of one shop; made when missing");
    app.add_option("--threads", opt.threads, "Worker threads running requests")->check(CLI::Range(1, 1024));
    app.add_option("--request-deadline-ms", opt.request_deadline_ms,
                   "Time a request has to arrive whole, header and body, from its first byte")
        ->check(CLI::Range(100, 600'000));
    app.add_option("--max-connections-per-address", opt.max_connections_per_address,
                   "Connections one client address may hold at once")
        ->check(CLI::Range(1, 100'000));
    app.add_option("--drain-timeout-ms", opt.drain_timeout_ms,
                   "On SIGTERM, how long the requests under way may take to be answered")
        ->check(CLI::Range(0, 600'000));
    app.add_option("--codes-per-address", opt.codes_per_address,
                   "Verification codes one client address may ask for in ten minutes")
        ->check(CLI::Range(1, 100'000));
    app.add_flag("--sms-code-in-reply", opt.sms_code_in_reply,
                 "Put the verification code in the \"/sendsms\" reply, for clients that compare it themselves "
                 "(anyone who asks learns the code: tests only)");
    app.add_flag("--legacy-password-change", opt.legacy_password_change,
                 "Accept a password change without the current password shortly after a login (older clients)");
    CLI11_PARSE(app, argc, argv);

    shop::ShopServer server(opt);
    if (!server.start()) return 1;
    std::cout << "listening on " << server.baseUrl() << std::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    sigset_t none;
    sigemptyset(&none);
    while (!g_stop) {
        timespec ts{0, 200'000'000};
        nanosleep(&ts, nullptr);
    }
    spdlog::info("stopping");
    server.stop();
    return 0;
}
