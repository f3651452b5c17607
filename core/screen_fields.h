#pragma once
// The carrier node of "main" holds each controller once, so that siblings find one
// another; the screens' node paths belong with the screens. Each catalog screen file
// therefore carries a small behaviour holding its controller's fields, and the
// controller takes them over when the scene wakes.
#include <spdlog/spdlog.h>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/scene.h"

namespace shop {

template <class Fields>
class FieldsOf : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override { fields.bind(b); }
    Fields fields;
};

// The fields of the scene's holder; false (logged) when the scene has none.
template <class Fields>
bool takeFields(platform::Behaviour& controller, Fields& out, const char* holderName) {
    if (auto* holder = controller.scene().find<FieldsOf<Fields>>()) {
        out = holder->fields;
        controller.adoptFieldNodes(*holder);
        return true;
    }
    spdlog::error("{}: the scene has no {}; the controller stays idle", controller.className(), holderName);
    return false;
}

}  // namespace shop
