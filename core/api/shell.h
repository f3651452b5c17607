#pragma once
// What the shell's controllers offer the other controllers of "main".

namespace shop {

// The navigation drawer; found on the drawer's node.
class DrawerApi {
public:
    virtual ~DrawerApi() = default;
    virtual void Close() = 0;
};

// The no-connection notice; found on the carrier.
class NoConnectionApi {
public:
    virtual ~NoConnectionApi() = default;
    // The network state may have changed: the notice re-checks it.
    virtual void OnRefreshCallback() = 0;
};

}  // namespace shop
