#include "media/behaviours.h"

#include "media/ScreenshotTaker.h"

namespace shop {

void registerMediaBehaviours(platform::BehaviourRegistry& r) { r.add<ScreenshotTaker>("ScreenshotTaker"); }

}  // namespace shop
