/*
 * Registers the carousel and the scrollable input field under the names that scene files use.
 */
#include "platform/widgets/widgets.h"

#include "platform/widgets/carousel.h"
#include "platform/widgets/scrollable_input_field.h"

namespace platform::widgets {

void registerWidgets(BehaviourRegistry& r) {
    r.add<Carousel>("Carousel");
    r.add<UIScrollableInputField>("UIScrollableInputField");
}

}  // namespace platform::widgets
