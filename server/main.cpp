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
    app.add_option("--db", opt.db_path, "SQLite database file")->required();
    app.add_option("--port", opt.port, "TCP port; 0 picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--api-key", opt.api_key, "API key the client sends as \"Api\"")->required();
    app.add_flag("--seed", opt.seed, "Build the demo shop when the catalogue is empty");
    app.add_option("--outbox", opt.outbox_path, "File that receives the SMS codes, one \"phone code\" line each");
    app.add_option("--static", opt.static_dir, "Folder served from the web root")->check(CLI::ExistingDirectory);
    app.add_option("--host", opt.host, "Address to listen on");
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
