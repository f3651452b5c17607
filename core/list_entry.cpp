/*
 * Tags cards with a load number and record index, so a late result still finds its card after the
 * list has changed. Each default-constructed ListEntries draws a fresh number, and find() matches
 * only cards that mark() has tagged.
 */
#include "core/list_entry.h"

#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/util/main_thread.h"

namespace shop {

namespace {

struct EntryMark : platform::Component {
    EntryMark(std::uint64_t l, std::size_t i) : load(l), k(i) {}
    std::uint64_t load;
    std::size_t k;
};

bool isEntry(const platform::Node& n, std::uint64_t load, std::size_t k) {
    const auto* m = n.get<EntryMark>();
    return m && m->load == load && m->k == k;
}

std::uint64_t nextLoad() {
    static std::uint64_t counter = 0;  // main thread only, like every list load
    SHOP_ASSERT_MAIN_THREAD();
    return ++counter;
}

}  // namespace

ListEntries::ListEntries() : load_(nextLoad()) {}

void ListEntries::mark(platform::Node& card, std::size_t k) const {
    // Retagging in place keeps one mark per card, so a reused card stops matching its old load.
    if (auto* m = card.get<EntryMark>()) {
        m->load = load_;
        m->k = k;
    } else {
        card.add<EntryMark>(load_, k);
    }
}

platform::Node* ListEntries::find(const platform::Node& container, std::size_t k) const {
    // Usually the card is still where it was made.
    if (platform::Node* at = container.child(k); at && isEntry(*at, load_, k)) return at;
    // With card 0 removed, entry 2 sits at child 1: the direct look misses and this scan finds it.
    for (const auto& c : container.children())
        if (isEntry(*c, load_, k)) return c.get();
    return nullptr;
}

}  // namespace shop
