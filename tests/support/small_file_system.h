#pragma once
// A small tmpfs of its own for a test process: mounted in a mount namespace private to
// this process (and the children it starts), so nothing leaks to the machine if the
// test dies. Needs root, or an unprivileged user namespace; available() says whether
// either worked and why not.
#include <cstddef>
#include <filesystem>
#include <string>

namespace testing_support {

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

    // Fills every free byte with a filler file; emptyFiller() gives the space back.
    void fill();
    void emptyFiller();
    std::size_t freeBytes() const;

private:
    std::filesystem::path path_;
    std::string error_;
    bool mounted_ = false;
};

}  // namespace testing_support
