#pragma once
// When typing sends a suggestion search. The flag `kill` flips with every search and
// the text length's parity must match it, so each one-character change of a text of 1
// to 11 characters sends one search, and an unchanged text sends none.
#include <cstddef>

namespace shop::catalog {

class SearchTrigger {
public:
    enum class Step { Nothing, Clear, Search };
    // Called every frame with the field's length in UTF-16 code units.
    Step onFrame(std::size_t length);
    int kill() const { return kill_; }

private:
    int kill_ = 0;
};

}  // namespace shop::catalog
