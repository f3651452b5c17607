#include "app/app_runner.h"
#include "app/options.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps process-wide caches it never frees; the leak checker should not count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
    shop::AppOptions options;
    if (auto code = shop::parseOptions(argc, argv, options)) return *code;
    return shop::runApp(options);
}
