/*
 * Adds the shell's behaviour classes to the registry it is given, each under a string equal to its
 * class name.
 */
#include "shell/behaviours.h"

#include "shell/NavDrawerPanel.h"
#include "shell/menu.h"
#include "shell/ExampleScene.h"
#include "shell/anim.h"
#include "shell/exit_panels.h"
#include "shell/links.h"
#include "shell/small_widgets.h"

namespace shop {

void registerShellBehaviours(platform::BehaviourRegistry& r) {
    r.add<NavDrawerPanel>("NavDrawerPanel");
    r.add<menu>("menu");
    r.add<ExampleScene>("ExampleScene");
    r.add<panelfirst>("panelfirst");
    r.add<backcamera>("backcamera");
    // load derives from screen, yet each has its own entry, since an entry ties a name to one
    // exact class.
    r.add<load>("load");
    r.add<screen>("screen");
    r.add<anim>("anim");
    r.add<socialmedia>("socialmedia");
    r.add<link>("link");
    r.add<links>("links");
    r.add<TypeWriterEffect>("TypeWriterEffect");
    r.add<ImageFade>("ImageFade");
    r.add<MyScrollView>("MyScrollView");
    r.add<ImageLoader>("ImageLoader");
    r.add<SelectImage>("SelectImage");
}

}  // namespace shop
