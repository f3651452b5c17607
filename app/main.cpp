#include <malloc.h>

#include "app/app_runner.h"
#include "app/options.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps process-wide caches it never frees; the leak checker should not count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
    // Pictures are decoded on worker threads into buffers of hundreds of kilobytes and
    // freed on the main thread. With the allocator's sliding threshold such buffers soon
    // come from the workers' arenas, and each reopened screen left them a little more
    // fragmented: the app grew by about 1.5 MB a reopening of "main". A fixed threshold
    // keeps them in their own mappings, given back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    shop::AppOptions options;
    if (auto code = shop::parseOptions(argc, argv, options)) return *code;
    return shop::runApp(options);
}
