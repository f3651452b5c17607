#include "platform/widgets/widgets.h"

#include "platform/widgets/carousel.h"
#include "platform/widgets/pull_refresh.h"

namespace platform::widgets {

void registerWidgets(BehaviourRegistry& r) {
    r.add<Carousel>("Carousel");
    r.add<PullToRefresh>("PullToRefresh");
}

}  // namespace platform::widgets
