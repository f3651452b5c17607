/*
 * Builds paths inside the data folder and reads or replaces files there as raw bytes. Nothing is
 * kept between calls: the setting is looked up and the file opened anew.
 */
#include "media/media_files.h"

#include <fstream>
#include <iterator>

#include "platform/loop/app_context.h"

namespace shop {

std::filesystem::path dataFolder(platform::AppContext& app) { return app.settings().get("dataDir"); }

std::filesystem::path dataFile(platform::AppContext& app, const std::string& relative) {
    // An absolute `relative` would replace the folder instead of extending it, as path joining
    // does.
    return dataFolder(app) / relative;
}

std::optional<std::string> readWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> readHead(const std::filesystem::path& p, std::size_t limit) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(limit, '\0');
    in.read(head.data(), static_cast<std::streamsize>(limit));
    // A 10-byte file read with a limit of 64 gives 10 bytes, without the zero padding.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

bool writeWhole(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here lets a late write error, such as a full disk, reach the result; the destructor
    // would drop it.
    return static_cast<bool>(out.flush());
}

}  // namespace shop
