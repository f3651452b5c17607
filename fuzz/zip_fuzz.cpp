// Zip archives from outside: read into memory under small caps, checked as a content
// bundle, and unpacked into a folder; nothing may land outside that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "platform/archive/zip_reader.h"
#include "platform/bundles/bundle.h"

namespace {

struct Folder {
    std::filesystem::path root;
    Folder() {
        spdlog::set_level(spdlog::level::off);
        root = std::filesystem::temp_directory_path() / ("zip-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    ~Folder() { std::filesystem::remove_all(root); }
};

Folder& folderOnce() {
    static Folder f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::archive::Limits limits;
    limits.maxEntries = 64;
    limits.maxTotalBytes = 4u << 20;
    limits.maxEntryBytes = 2u << 20;
    limits.ratioFloor = 64u << 10;

    auto read = platform::archive::readArchive(bytes, limits);
    if (read.ok()) {
        for (const auto& e : read.entries)
            if (!platform::archive::unsafeNameReason(e.name).empty()) std::abort();  // an unsafe name got through
        std::string error;
        (void)platform::bundles::Bundle::fromEntries(std::move(read.entries), "https://content.test/b.zip", error);
    }

    Folder& f = folderOnce();
    const auto target = f.root / "target";
    (void)platform::archive::extractArchive(bytes, target, limits);
    for (const auto& e : std::filesystem::directory_iterator(f.root))
        if (e.path() != target) std::abort();  // something was written beside the target
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored);
    return 0;
}
