#pragma once
// What the AR controllers offer the other controllers of "main"; found on the carrier.

namespace shop {

class ArAssetsApi {
public:
    virtual ~ArAssetsApi() = default;
    // Drops the downloaded AR models so the next product starts clean.
    virtual void CleanCache() = 0;
};

}  // namespace shop
