#include "platform/widgets/widgets.h"

#include "platform/widgets/carousel.h"

namespace platform::widgets {

void registerWidgets(BehaviourRegistry& r) { r.add<Carousel>("Carousel"); }

}  // namespace platform::widgets
