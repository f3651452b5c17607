#include "account/update.h"

#include "core/stand_in.h"

namespace shop {

void update::bind(platform::Binder& b) {
    b.action("UpdateInformation", [this] { UpdateInformation(); });
}

void update::UpdateInformation() { notBuiltYet("update", "UpdateInformation"); }

}  // namespace shop
