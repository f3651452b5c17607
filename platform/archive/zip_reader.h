#pragma once
// Reads zip archives that come from outside (content bundles, media packs) without
// trusting them: every entry name is checked before anything is read, links and other
// special files are refused, and the bytes actually inflated are counted against caps
// rather than the sizes the archive claims. Nothing is ever written outside the folder
// an extraction was given.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::archive {

struct Limits {
    std::size_t maxEntries = 2000;
    std::uint64_t maxTotalBytes = 256ull << 20;  // all entries together, unpacked
    std::uint64_t maxEntryBytes = 128ull << 20;  // one entry, unpacked
    // Unpacked / packed size of one entry; only judged once an entry passes ratioFloor
    // bytes, so small, very regular files (a run of zeros) still pass.
    double maxRatio = 200;
    std::uint64_t ratioFloor = 1ull << 20;
    // When not empty, every entry must lie inside one of these folders of the target
    // (first name segments), so an archive unpacked into a folder that also holds other
    // files can only fill the parts of it that are meant for it.
    std::vector<std::string> onlyInto;
};

struct Entry {
    std::string name;  // as stored, forward slashes; directories end in "/"
    std::string data;  // empty for directories
    bool directory() const { return !name.empty() && name.back() == '/'; }
};

struct ReadResult {
    std::vector<Entry> entries;  // in the archive's own order
    std::string error;           // empty on success
    bool ok() const { return error.empty(); }
};

// Why an entry name is unsafe ("" when it is fine): empty, absolute, a drive letter,
// a backslash, a ".." segment, an empty segment or a control character.
std::string unsafeNameReason(std::string_view name);

// The whole archive into memory.
ReadResult readArchive(std::string_view bytes, const Limits& limits = {});
ReadResult readArchiveFile(const std::filesystem::path& file, const Limits& limits = {});

// Unpacks every entry under `target` (made when missing). Entries are staged beside their
// targets and take their places only once the whole archive passed: existing files of
// the same name are then replaced, and on any refusal (a link met on the way included)
// the folder is left exactly as it was. Returns "" or the reason, which is also logged.
// The file form streams from the file rather than reading it into memory.
std::string extractArchive(std::string_view bytes, const std::filesystem::path& target, const Limits& limits = {});
std::string extractArchiveFile(const std::filesystem::path& file, const std::filesystem::path& target,
                               const Limits& limits = {});

}  // namespace platform::archive
