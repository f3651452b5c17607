#pragma once
#include <optional>
#include <string>
#include <vector>

namespace shop {

struct AppOptions {
    std::string server;          // shop API base URL; empty: the embedded demo shop
    std::string webHost;
    std::string apiKey;
    std::vector<std::string> sets;  // NAME=VALUE
    std::string dataDir;
    std::string cacheDir;
    std::string settingsFile;
    std::string assetsDir;
    std::string firstScene = "splash";
    bool headless = false;
    double seconds = 0;          // 0: until quit
    std::string screenshot;
    int width = 0, height = 0;   // output size; 0: the reference canvas / default window
    bool automation = false;
    std::string logLevel = "info";
    std::string link;            // the link the app was opened with, if any
};

// Parses the command line; on --help or a bad flag prints and returns the exit code.
std::optional<int> parseOptions(int argc, char** argv, AppOptions& out);

}  // namespace shop
