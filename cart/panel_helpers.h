#pragma once
// Small steps the cart panel's files share: texts on nodes, amounts for the 32-bit store
// keys, and telling a shop's answer from a reply that is none.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "core/nodes.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace shop::panel {

using shop::setText;
using shop::textOf;

// An amount as its 32-bit store key can hold it: the largest it can when the amount is larger.
inline std::int32_t storable(std::int64_t toman) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(toman, INT32_MIN, INT32_MAX));
}

// A readable reply of the shop carries its status; anything else (an empty body, an error
// page of a web server, a reply cut short) is no answer.
template <typename Envelope>
bool readable(const std::optional<Envelope>& reply) {
    return reply && !reply->status.empty();
}

// The cart is read a page at a time: the shop sends at most this many lines per reply.
inline constexpr int kPageSize = 100;
// A shop that never ends its pages (or ignores the offset) is not followed further.
inline constexpr int kMaxPages = 100;

}  // namespace shop::panel
