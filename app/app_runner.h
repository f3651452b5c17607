#pragma once
#include "app/options.h"

namespace shop {

// Sets up services, the embedded shop when no server is given, and runs the frame loop.
int runApp(const AppOptions& options);

}  // namespace shop
