#pragma once
// Catalogue, comments, favourites and the province and city lists.
#include "api/reply.h"
#include "api/services.h"

namespace shop::api {

enum class ProductOrder { Popular, Newest, BestSelling };

Reply productList(Services& s, const Call& c, ProductOrder order);
Reply productsByCategory(Services& s, const Call& c);
Reply productInfo(Services& s, const Call& c);
Reply search(Services& s, const Call& c);
Reply slideShow(Services& s, const Call& c);
Reply comments(Services& s, const Call& c);
Reply addComment(Services& s, const Call& c);
Reply addFavourite(Services& s, const Call& c);
Reply removeFavourite(Services& s, const Call& c);
Reply favourites(Services& s, const Call& c);
Reply states(Services& s, const Call& c);
Reply cities(Services& s, const Call& c);

// Web paths of generated content, shared with the seed and the cart replies.
std::string productPicturePath(std::int64_t productId, int index);  // index 1..gallery size
std::string bundlePath(std::int64_t productId);

// Paging fields: "" means the default; nullopt when malformed.
struct Page {
    std::int64_t limit, offset;
};
std::optional<Page> readPage(const std::string& limit, const std::string& offset, std::int64_t defaultLimit);

}  // namespace shop::api
