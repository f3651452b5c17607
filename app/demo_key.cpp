/*
 * Yields one key per key file: a well-formed first line is returned as it stands, and otherwise a
 * fresh random key is written over the file and returned. Reader and generator use the same group
 * sizes, so a change to one must be made to the other.
 */
#include "app/demo_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <spdlog/spdlog.h>

namespace shop {

namespace {

bool wellFormed(const std::string& k) {
    static constexpr int groups[] = {8, 7, 4, 6, 15};
    std::size_t at = 0;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < groups[g]; ++i, ++at)
            if (at >= k.size() || !((k[at] >= 'a' && k[at] <= 'z') || (k[at] >= '0' && k[at] <= '9'))) return false;
        if (g < 4 && (at >= k.size() || k[at++] != '-')) return false;
    }
    // 40 letters and digits plus 4 dashes: only a line of exactly 44 characters passes, so
    // trailing blanks are refused.
    return at == k.size();
}

std::string randomKey() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr int groups[] = {8, 7, 4, 6, 15};
    std::string k;
    for (int g = 0; g < 5; ++g) {
        if (g) k.push_back('-');
        for (int i = 0; i < groups[g]; ++i) k.push_back(alphabet[randombytes_uniform(36)]);
    }
    return k;
}

}  // namespace

std::string demoShopKey(const std::filesystem::path& keyFile) {
    // A negative result alone means failure; sodium_init returns 1 when it was already
    // initialised.
    if (sodium_init() < 0) return {};
    {
        std::ifstream in(keyFile);
        std::string k;
        if (in && std::getline(in, k) && wellFormed(k)) return k;
    }
    std::string k = randomKey();
    std::error_code ec;
    std::filesystem::create_directories(keyFile.parent_path(), ec);
    // The mode given here counts only when the file is created, so fchmod sets it again for one
    // that already existed.
    int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        spdlog::error("cannot write the demo shop key file {}", keyFile.string());
        return {};
    }
    ::fchmod(fd, 0600);
    std::string line = k + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? k : std::string();
}

}  // namespace shop
