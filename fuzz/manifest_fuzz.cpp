// The text manifests published next to content bundles, and the hashes in them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/bundle_format/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto m = platform::bundles::readManifestHash(text);
    if (m.outcome == platform::bundles::ManifestHash::Outcome::Found && m.hash.valid() &&
        platform::bundles::Hash128::parse(m.hash.hex()) != m.hash)
        std::abort();  // a hash read back from its own digits is the same hash
    (void)platform::bundles::Hash128::parse(text);
    return 0;
}
