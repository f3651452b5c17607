#pragma once

namespace shop::catalog {

// Lives for the whole run (app().state()): true after a search suggestion was opened,
// so the list's layout buttons and show-all entries list the search results instead.
struct SearchState {
    bool searchbool = false;
};

}  // namespace shop::catalog
