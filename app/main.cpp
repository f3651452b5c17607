#include "app/app_runner.h"
#include "app/options.h"

int main(int argc, char** argv) {
    shop::AppOptions options;
    if (auto code = shop::parseOptions(argc, argv, options)) return *code;
    return shop::runApp(options);
}
