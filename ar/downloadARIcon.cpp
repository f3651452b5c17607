/*
 * Swaps the icon for the progress bar when the "downlaod" action fires; the download itself is
 * started elsewhere.
 */
#include "ar/downloadARIcon.h"

#include "core/nodes.h"

namespace shop {

void downloadARIcon::bind(platform::Binder& b) {
    b.field("downloadIcon", downloadIcon, platform::Binder::Optional);
    b.field("progressBar", progressBar, platform::Binder::Optional);
    b.action("downlaod", [this] { downlaod(); });
}

void downloadARIcon::downlaod() {
    hide(downloadIcon);
    show(progressBar);
}

}  // namespace shop
