#include "shell/NavDrawerPanel.h"

#include "core/stand_in.h"

namespace shop {

void NavDrawerPanel::bind(platform::Binder& b) {
    b.action("Close", [this] { Close(); });
}

void NavDrawerPanel::Close() { notBuiltYet("NavDrawerPanel", "Close"); }

}  // namespace shop
