#pragma once
// The Persian texts of the demo catalogue.
#include <vector>

namespace shop::seed {

struct Landmark {
    const char* name;
    const char* city;
};

struct CategoryInfo {
    int id;
    const char* name;      // category name
    const char* prefix;    // how its products are named
    const char* material;  // `jens`
    const char* kind;      // `bana`
};

const std::vector<Landmark>& landmarks();
const std::vector<CategoryInfo>& categories();
const std::vector<const char*>& ageGroups();

struct CommentInfo {
    const char* writer;
    const char* text;
    const char* reply;  // "" when the shop has not answered
};
const std::vector<CommentInfo>& comments();

}  // namespace shop::seed
