#include "platform/loop/loop_wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

LoopWakeup::LoopWakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LoopWakeup::~LoopWakeup() {
    if (fd_ >= 0) ::close(fd_);
}

void LoopWakeup::notify() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable.
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

bool LoopWakeup::drain() {
    if (fd_ < 0) return false;
    std::uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

}  // namespace platform
