/*
 * Ties each AR behaviour class to the text name it is registered under, so the registry can be
 * asked for it by that name. The placement behaviours add themselves through their own function.
 */
#include "ar/behaviours.h"

#include "ar/AssetBundleLoader.h"
#include "ar/AssetLoader.h"
#include "ar/SupportChecker.h"
#include "ar/backandbuttons.h"
#include "ar/bundle_assets.h"
#include "ar/Supported.h"
#include "ar/downloadAR.h"
#include "ar/downloadARIcon.h"
#include "ar/downloadasset.h"
#include "ar/onOrOffSetting.h"
#include "ar/placement/placement.h"
#include "ar/reScanARCore.h"
#include "ar/regienFoundation.h"

namespace shop {

// The names are plain strings, so renaming a class does not rename its entry; a new behaviour
// needs its own line here.
void registerArBehaviours(platform::BehaviourRegistry& r) {
    r.add<AssetLoader>("AssetLoader");
    r.add<downloadARIcon>("downloadARIcon");
    r.add<Supported>("Supported");
    r.add<SupportChecker>("SupportChecker");
    r.add<reScanARCore>("reScanARCore");
    r.add<onOrOffSetting>("onOrOffSetting");
    r.add<regienFoundation>("regienFoundation");
    r.add<downloadasset>("downloadasset");
    r.add<downloadAR>("downloadAR");
    r.add<AssetBundleLoader>("AssetBundleLoader");
    registerPlacementBehaviours(r);
    r.add<backandbuttons>("backandbuttons");
    r.add<BundleModel>("BundleModel");
}

}  // namespace shop
