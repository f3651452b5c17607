#pragma once
// The mark the keyboard's focus leaves on a control: the input router sets it on the
// control Tab moved to (and keeps the component on the node once added), the renderer
// draws a ring around a control while it is on.
#include "platform/scene/change_digest.h"
#include "platform/scene/component.h"

namespace platform {

struct KeyboardFocus : Component {
    static constexpr const char* kKindName = "KeyboardFocus";
    bool on = false;

    bool drawsItself(bool) const override { return on; }
    void digest(ChangeDigest& d) const override {
        d.add('k');
        d.add(on);
    }
};

}  // namespace platform
