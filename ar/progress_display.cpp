/*
 * Feeds one progress number to whichever widgets the scene bound and switches between the loading,
 * finished and failed faces; here only reset() brings the loading face back.
 */
#include "ar/progress_display.h"

#include <cmath>

#include "core/nodes.h"
#include "platform/scene/ui.h"

namespace shop {

std::string percentText(float progress) {
    // Cutting means 99.9 gives "99%", so "100%" never shows before update() reaches its finish
    // branch.
    return std::to_string(static_cast<long long>(std::trunc(progress))) + "%";
}

void ProgressDisplay::bind(platform::Binder& b) {
    b.field("khajo", khajo, platform::Binder::Optional);
    b.field("textLoading", textLoading, platform::Binder::Optional);
    b.field("textIndicator", textIndicator, platform::Binder::Optional);
    b.field("textFinish", textFinish, platform::Binder::Optional);
    b.field("textFailed", textFailed, platform::Binder::Optional);
}

void ProgressDisplay::update(float progress) {
    if (khajo) khajo->setValue(progress);
    if (textIndicator)
        if (auto* t = textIndicator->get<platform::Text>()) t->set(percentText(progress));
    // A later value below 100 does not undo this switch.
    if (progress >= 100) {
        hide({textLoading, textIndicator});
        show(textFinish);
    }
}

void ProgressDisplay::failed() {
    if (!textFailed) return;
    hide({textLoading, textIndicator, textFinish, khajo ? &khajo->node() : nullptr});
    show(textFailed);
}

void ProgressDisplay::reset() {
    hide({textFinish, textFailed});
    show({textLoading, textIndicator, khajo ? &khajo->node() : nullptr});
    // Zero stays below the finish threshold, so this only rewinds the slider and the percentage.
    update(0);
}

}  // namespace shop
