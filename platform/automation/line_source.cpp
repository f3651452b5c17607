/*
 * Drains what a file descriptor has ready, cuts it at newlines and hands the lines to
 * Automation::feedLine. An unfinished line stays in buffer_ from one call to the next, and
 * overlong_ remembers that the current line is being dropped.
 */
#include "platform/automation/line_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/automation/automation.h"

namespace platform::automation {

namespace {
constexpr std::size_t kMaxLine = 1 << 20;
}

bool LineSource::poll(Automation& automation) {
    if (ended_) return false;
    char chunk[4096];
    // At most 64 reads of 4096 bytes, 256 KiB a call, so steady input cannot hold up a frame.
    for (int rounds = 0; rounds < 64; ++rounds) {
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) {
            ended_ = true;
            // A last line without a newline still counts.
            if (!buffer_.empty() && !overlong_) automation.feedLine(std::move(buffer_));
            buffer_.clear();
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c == '\n') {
                if (overlong_) automation.feedLine(std::string(kMaxLine + 1, ' '));  // answered as too long
                else automation.feedLine(std::move(buffer_));
                // A moved-from string has no promised content, so it is emptied before reuse.
                buffer_.clear();
                overlong_ = false;
            } else if (!overlong_) {
                buffer_ += c;
                if (buffer_.size() > kMaxLine) {
                    overlong_ = true;
                    buffer_.clear();
                }
            }
        }
    }
    return true;
}

}  // namespace platform::automation
