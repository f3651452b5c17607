// One controller library linked with core and the platform alone, whole, and its
// behaviours registered. The test programs link every controller together, so a library
// that uses a platform folder without linking it builds there; here it does not.
#include <cstdio>

#include SHOP_LINK_HEADER
#include "platform/scene/registry.h"

int main() {
    platform::BehaviourRegistry registry;
    shop::SHOP_LINK_REGISTER(registry);
    if (!registry.has(SHOP_LINK_CLASS)) {
        std::fprintf(stderr, "%s did not register %s\n", SHOP_LINK_LIBRARY, SHOP_LINK_CLASS);
        return 1;
    }
    return 0;
}
