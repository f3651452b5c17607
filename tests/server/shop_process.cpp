/*
 * Starts the built shopserver program as a child process and learns its address from the first
 * line it prints. shopArgs supplies the arguments that tie it to a TestStore, start fills url_ and
 * port_, and httpGet can then be given that port.
 */
#include "shop_process.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace shop::test {

bool ShopProcess::start(const std::vector<std::string>& args, std::chrono::seconds patience) {
    std::vector<std::string> argv{testing_support::builtProgram("shopserver").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!process_.start(argv, log_.string())) return false;
    auto line = process_.readLine(patience);
    const std::string prefix = "listening on ";
    if (!line || line->rfind(prefix, 0) != 0) return false;
    url_ = line->substr(prefix.size());
    auto colon = url_.rfind(':');
    port_ = std::stoi(url_.substr(colon + 1));
    return true;
}

std::string ShopProcess::log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ScratchDir::ScratchDir(const std::string& tag) {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("shop-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports failure without throwing, as a destructor requires.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> shopArgs(const TestStore& store, std::vector<std::string> more) {
    // Port 0 lets the system pick a free port, which start reads back from the printed line.
    std::vector<std::string> args{"--db", store.address(), "--port", "0", "--api-key", kApiKey};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

httplib::Result httpGet(int port, const std::string& path, const httplib::Headers& headers) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(20, 0);
    return cli.Get(path, headers);
}

}  // namespace shop::test
