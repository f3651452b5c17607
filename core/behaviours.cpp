/*
 * Maps names to the core behaviour classes; each string repeats its class name, so renaming a
 * class leaves the string behind.
 */
#include "core/behaviours.h"

#include "core/language.h"
#include "core/shop_notice.h"
#include "core/splash.h"

namespace shop {

void registerCoreBehaviours(platform::BehaviourRegistry& r) {
    r.add<splash>("splash");
    r.add<loadandsavescerne>("loadandsavescerne");
    r.add<regien>("regien");
    r.add<SceneForward>("SceneForward");
    r.add<ShopNotice>("ShopNotice");
}

}  // namespace shop
