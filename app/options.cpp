/*
 * Turns the command line into an AppOptions written straight into the caller's object. An empty
 * result means go on, a number is the exit code to end with. Options that are not given keep the
 * values the struct starts with, and --size is checked by hand after the parse.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

namespace shop {

std::optional<int> parseOptions(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"shopclient: the kit shop's customer app"};
    // Must come before the options are added: CLI11 copies these defaults into each option as it
    // is created. The help text then shows the starting values of AppOptions.
    cli.option_defaults()->always_capture_default();
    cli.set_version_flag("--version", "shopclient " SHOP_VERSION);
    cli.add_option("--server", o.server, "shop API base URL, ending in \"/\" (default: the embedded demo shop)");
    cli.add_option("--web-host", o.webHost, "the shop's web host for fixed pictures");
    cli.add_option("--api-key", o.apiKey, "the shop API key");
    cli.add_option("--set", o.sets, "any setting, NAME=VALUE (repeatable)");
    cli.add_option("--data-dir", o.dataDir, "folder for every persistent file");
    cli.add_option("--cache-dir", o.cacheDir, "folder for downloaded bundles and pictures");
    cli.add_option("--settings", o.settingsFile, "settings file (JSON)");
    cli.add_option("--assets", o.assetsDir, "the app's assets folder");
    cli.add_option("--scene", o.firstScene, "first scene to open");
    cli.add_flag("--headless", o.headless, "run without a window");
    cli.add_option("--seconds", o.seconds, "run this many seconds of real time, then exit 0");
    cli.add_option("--screenshot", o.screenshot, "write the last frame as PNG when the run ends");
    std::string size;
    cli.add_option("--size", size, "output size WxH for headless frames and screenshots");
    cli.add_flag("--automation", o.automation, "read automation commands from standard input");
    // Refused unless it is one of these, spelled so: spdlog reads any other word as "off".
    cli.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
    cli.add_option("link", o.link, "a link of the app's scheme to open the app with");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; wrong options with 2, as the manual says.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (!size.empty()) {
        auto x = size.find('x');
        try {
            // Joins a missing "x" to the failures of stoi, so one check below reports them all.
            // "540x960" splits at index 3 into 540 and 960.
            if (x == std::string::npos) throw std::invalid_argument("size");
            o.width = std::stoi(size.substr(0, x));
            o.height = std::stoi(size.substr(x + 1));
        } catch (...) {
            // Both are reset because the width may already be stored: "540x" sets 540 before stoi
            // throws on the empty height.
            o.width = o.height = 0;
        }
        // 8192 is still accepted on either side; 8193, zero and negative numbers are refused.
        if (o.width <= 0 || o.height <= 0 || o.width > 8192 || o.height > 8192) {
            std::fprintf(stderr, "--size must be WxH, for example 540x960\n");
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace shop
