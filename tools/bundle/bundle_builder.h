#pragma once
// Builds a content bundle: the files of a folder (or given in memory), checked to be of a
// kind a bundle may carry, packed into a zip with the index at its root, and the text
// manifest that travels next to it. The archive is reproducible: the same files give
// the same bytes, so the manifest's content hash changes only when the content does.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tools::bundle {

struct SourceFile {
    std::string path;  // inside the bundle, forward slashes
    std::string bytes;
};

struct BuildOptions {
    std::vector<std::string> scenes;  // in the order the bundle lists them; empty: every scene, by name
    std::string mainAsset;            // empty: the first model, by name
};

struct Built {
    std::string archive;
    std::string manifest;
    std::string hashHex;  // 32 hexadecimal digits, as on the manifest's hash line
    std::string error;    // empty on success
};

Built build(std::vector<SourceFile> files, const BuildOptions& options);
// Every regular file under `folder` (links are refused).
Built buildFolder(const std::filesystem::path& folder, const BuildOptions& options);
// Writes `out` and `out` + ".manifest"; returns "" or the reason.
std::string writeBuilt(const Built& b, const std::filesystem::path& out);

}  // namespace tools::bundle
