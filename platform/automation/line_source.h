#pragma once
// Reads command lines from a file descriptor (stdin) without blocking the frame loop.
#include <string>

namespace platform::automation {

class Automation;

class LineSource {
public:
    explicit LineSource(int fd = 0) : fd_(fd) {}
    // Feeds every complete line that has arrived. Returns false once the input ended.
    bool poll(Automation& automation);
    int fd() const { return fd_; }
    bool ended() const { return ended_; }

private:
    int fd_;
    std::string buffer_;
    bool ended_ = false;
    bool overlong_ = false;  // dropping the rest of a line that grew too long
};

}  // namespace platform::automation
