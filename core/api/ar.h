#pragma once
// What the AR controllers offer the other controllers of "main"; found on the carrier.
#include <string>

namespace shop {

class ArAssetsApi {
public:
    virtual ~ArAssetsApi() = default;
    // Drops the downloaded AR models so the next product starts clean.
    virtual void CleanCache() = 0;
    // Releases the AR bundle loaded for the current "arcoreurl" at `version` (and, with
    // `allObjects`, everything made from it); the address passed is not looked at.
    virtual void UnloadBundle(const std::string& url, int version, bool allObjects) = 0;
};

}  // namespace shop
