#pragma once
// What the account controllers offer the other controllers of "main". Found on the
// carrier: `script->get<AccountApi>()`.

namespace shop {

class AccountApi {
public:
    virtual ~AccountApi() = default;
    // The SMS-code panel is shared: which flow showed it, so the back key returns there.
    virtual bool codePanelFromRegistration() const = 0;
    virtual bool codePanelFromRecovery() const = 0;
};

}  // namespace shop
