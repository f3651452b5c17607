#pragma once
// A reachability switch for unit tests.
#include "platform/net/transport.h"

namespace testing_support {

class FakeReachability final : public platform::Reachability {
public:
    explicit FakeReachability(bool reachable = true) : reachable_(reachable) {}
    void setReachable(bool reachable) { reachable_ = reachable; }
    bool reachable() override {
        ++queries_;
        return reachable_;
    }
    // How often the code under test asked.
    int queries() const { return queries_; }

private:
    bool reachable_;
    int queries_ = 0;
};

}  // namespace testing_support
