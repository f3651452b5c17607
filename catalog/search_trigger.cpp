/*
 * Decides from text length and one flag whether this frame searches, clears or does nothing.
 */
#include "catalog/search_trigger.h"

namespace shop::catalog {

SearchTrigger::Step SearchTrigger::onFrame(std::size_t length) {
    if (length == 0) {
        kill_ = 0;
        return Step::Clear;
    }
    const bool odd = length % 2 == 1;
    // Typing two letters gives length 1 with kill_ 0, then length 2 with kill_ 1: two searches.
    // Pasting both at once gives length 2 with kill_ 0: none.
    const bool due = (odd && length <= 11 && kill_ == 0) || (!odd && length >= 2 && length <= 10 && kill_ == 1);
    if (!due) return Step::Nothing;
    kill_ = odd ? 1 : 0;
    return Step::Search;
}

}  // namespace shop::catalog
