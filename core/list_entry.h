#pragma once
// Cards of one list load found again by the record they were made for, not by where they
// sit: while a load's pictures are on their way, a removal, a reload or another list
// sharing the container may have changed its children. Nothing here holds a pointer to a
// card, so a card destroyed in the meantime is simply not found.
#include <cstddef>
#include <cstdint>

namespace platform {
class Node;
}

namespace shop {

class ListEntries {
public:
    ListEntries();

    // Marks `card` as entry k of this load.
    void mark(platform::Node& card, std::size_t k) const;
    // Entry k of this load if it is still a child of `container`, else null.
    platform::Node* find(const platform::Node& container, std::size_t k) const;

private:
    std::uint64_t load_;  // never the same for two loads
};

}  // namespace shop
