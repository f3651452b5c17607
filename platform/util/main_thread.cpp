#include "platform/util/main_thread.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {
// Static initialisation runs on the thread that goes on to run main().
const std::thread::id mainThread = std::this_thread::get_id();
}  // namespace

bool onMainThread() { return std::this_thread::get_id() == mainThread; }

void offMainThread(const char* where) {
    std::fprintf(stderr, "%s: called off the main thread; it is main thread only\n", where);
    std::abort();
}

}  // namespace platform
