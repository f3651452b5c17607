/*
 * Answers the shop client's catalogue requests: product lists, one product, search, slides,
 * comments, favourites, states and cities. Handlers parse form fields, run SQL on a pooled
 * connection and reply in an envelope whose failure form matches the success shape. Product lists
 * share one path: readPage checks the paging, runProductQuery binds and steps the statement,
 * productRecord turns a row into JSON, and listReply picks the status. That path depends on the
 * column order of kProductColumns and on parameter 1 being the viewer.
 */
#include "api/catalog.h"

#include "api/accounts.h"
#include "util/text.h"

#include <spdlog/spdlog.h>

namespace shop::api {

namespace {

// A larger "limit" is lowered to this, not refused.
constexpr std::int64_t kMaxLimit = 100;
// Counted in code points, not bytes, so the allowance does not shrink for scripts that take
// several bytes a letter.
constexpr std::size_t kMaxCommentLength = 1000;
// Measured in code points after trimming and folding, not on the raw field.
constexpr std::size_t kMaxSearchLength = 100;

// Columns of every product query, in the order productRecord reads them.
constexpr const char* kProductColumns =
    "p.id, p.name, p.price, p.code, p.pieces, p.dimensions, p.difficulty, p.material, p.kind, p.city, p.age, "
    "p.is_big, p.weight, p.has_ar, p.gallery_count, "
    "EXISTS (SELECT 1 FROM favourites f WHERE f.customer_id = ?1 AND f.product_id = p.id)";

// Reads columns by position, so a change to kProductColumns needs the same change here. Some
// columns go out under two keys, such as column 9 as "citys_name" and "city". Column 14, the
// gallery count, is skipped here and read by productInfo.
Json productRecord(const db::Statement& q, const std::string& origin) {
    std::int64_t id = q.integer(0);
    // Serves two fields below: "img" uses it first and "img_gallery" then moves from it, so that
    // order must stay.
    std::string picture = origin + productPicturePath(id, 1);
    // Built field by field: the lists make one of these for every row.
    return Fields(19)
        .add("id", std::to_string(id))
        .add("name", q.text(1))
        .add("price", text::formatToman(q.integer(2)))
        .add("pro_indentiy_Code", q.text(3))
        .add("tedad_ghete", q.text(4))
        .add("abad", q.text(5))
        .add("pro_type", q.text(6))
        .add("jens", q.text(7))
        .add("jens_name", q.text(7))
        .add("bana", q.text(8))
        .add("citys_name", q.text(9))
        .add("city", q.text(9))
        .add("pro_age", q.text(10))
        .add("is_big", q.integer(11) ? "1" : "0")
        .add("pro_vazn", q.integer(12))
        .add("ar_link", q.integer(13) ? origin + bundlePath(id) : "")
        .add("img", picture)
        .add("img_gallery", std::move(picture))
        .add("is_fave", q.integer(15) != 0)
        .take();
}

// An unknown customer becomes -1 instead of a failure, so product lists still answer a visitor
// without an account. With no customer numbered -1, the EXISTS column finds no row and "is_fave"
// is false.
std::int64_t viewerId(db::Connection& conn, const std::string& userId) {
    return findCustomer(conn, userId).value_or(-1);
}

// Runs a product query whose first parameter is the viewer and whose last two are limit and offset.
template <typename BindMore>
Json runProductQuery(db::Connection& conn, const std::string& sql, std::int64_t viewer, const Page& page,
                     const std::string& origin, BindMore bindMore) {
    auto q = conn.prepare(sql);
    q.bind(1, viewer);
    // bindMore fills the parameters between viewer and paging and returns the next free index. For
    // productsByCategory it binds 2 and 3 and returns 4, so the limit lands on ?4 and the offset
    // on ?5.
    int next = bindMore(q);
    q.bind(next, page.limit).bind(next + 1, page.offset);
    Json list = Json::array();
    while (q.step()) list.push_back(productRecord(q, origin));
    return list;
}

Reply listReply(Json list) {
    // An empty list answers "404" so that the client shows its nothing-found notice.
    if (list.empty()) return Reply::fail(status::notFound, Envelope::List);
    return Reply::ok(std::move(list));
}

}  // namespace

// Picture 2 is a .png and the others are .jpg: product 7 has /pictures/products/7/1.jpg, then
// /pictures/products/7/2.png. The path is built without looking for the file, so whatever stores
// pictures must follow the same rule.
std::string productPicturePath(std::int64_t productId, int index) {
    return "/pictures/products/" + std::to_string(productId) + "/" + std::to_string(index) + (index == 2 ? ".png" : ".jpg");
}

std::string bundlePath(std::int64_t productId) { return "/AR/bundles/product" + std::to_string(productId) + ".bundle"; }

// With a default of 10, a limit of "" or "0" gives 10, "25" gives 25 and "500" gives 100. The cap
// is not applied to the default when the field is empty, so callers pass defaults within
// kMaxLimit. The offset has no upper bound; one past the last row simply yields an empty list.
std::optional<Page> readPage(const std::string& limit, const std::string& offset, std::int64_t defaultLimit) {
    Page p{defaultLimit, 0};
    auto l = text::trim(limit), o = text::trim(offset);
    if (!l.empty()) {
        auto v = text::parseCount(l);
        if (!v) return std::nullopt;
        p.limit = std::min<std::int64_t>(*v == 0 ? defaultLimit : *v, kMaxLimit);
    }
    if (!o.empty()) {
        auto v = text::parseCount(o);
        if (!v) return std::nullopt;
        p.offset = *v;
    }
    return p;
}

Reply productList(Services& s, const Call& c, ProductOrder order) {
    auto page = readPage(c.field("limit"), c.field("offset"), 10);
    if (!page) return Reply::fail(status::invalid, Envelope::List);
    // ORDER BY cannot take its column from a bound parameter, so the text is picked from these
    // fixed strings. Ending on the id settles ties; without it, products of equal popularity could
    // repeat or go missing between pages.
    const char* orderBy = order == ProductOrder::Popular  ? "p.popularity DESC, p.id"
                          : order == ProductOrder::Newest ? "p.created_at DESC, p.id DESC"
                                                          : "p.sold DESC, p.id";
    auto conn = s.pool.acquire();
    std::string sql = std::string("SELECT ") + kProductColumns + " FROM products p ORDER BY " + orderBy +
                      " LIMIT ?2 OFFSET ?3";
    // There is no filter to bind, so the paging starts right after the viewer, at ?2.
    return listReply(runProductQuery(*conn, sql, viewerId(*conn, c.field("user_id")), *page, c.origin,
                                     [](db::Statement&) { return 2; }));
}

Reply productsByCategory(Services& s, const Call& c) {
    auto page = readPage(c.field("limit"), c.field("offset"), 50);
    auto type = text::parseCount(text::trim(c.field("type")));
    if (!page || !type) return Reply::fail(status::invalid, Envelope::List);
    // Anything but "1", a missing field included, turns the filter off: ?3 is then 0 and its
    // condition holds for each row.
    bool arOnly = text::trim(c.field("has_ar")) == "1";
    auto conn = s.pool.acquire();
    // Category 0 is the whole catalogue (the AR list asks for it).
    std::string sql = std::string("SELECT ") + kProductColumns +
                      " FROM products p WHERE (?2 = 0 OR p.category_id = ?2) AND (?3 = 0 OR p.has_ar = 1)"
                      " ORDER BY p.popularity DESC, p.id LIMIT ?4 OFFSET ?5";
    return listReply(runProductQuery(*conn, sql, viewerId(*conn, c.field("user_id")), *page, c.origin,
                                     [&](db::Statement& q) {
                                         // ?2 and ?3 are numbered parameters, so one bind of the
                                         // category covers both places where ?2 stands in the SQL.
                                         q.bind(2, *type).bind(3, arOnly ? 1 : 0);
                                         return 4;
                                     }));
}

// Builds the same record as the lists, then adds the full gallery and the related products, which
// would cost extra work per row in a list.
Reply productInfo(Services& s, const Call& c) {
    auto id = text::parseCount(text::trim(c.field("id")));
    if (!id) return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto q = conn->prepare(std::string("SELECT ") + kProductColumns + " FROM products p WHERE p.id = ?2");
    q.bind(1, viewerId(*conn, c.field("user_id"))).bind(2, *id);
    if (!q.step()) return Reply::fail(status::notFound, Envelope::Record);
    Json rec = productRecord(q, c.origin);
    Json gallery = Json::array();
    // q still stands on the product's row, so its gallery count can be read here. Pictures are
    // numbered from 1: a count of 3 gives 1.jpg, 2.png and 3.jpg, and 0 leaves an empty array.
    for (int i = 1; i <= q.integer(14); ++i) gallery.push_back(c.origin + productPicturePath(*id, i));
    rec["img_gallery1"] = std::move(gallery);
    // The inner join drops a relation whose related product no longer exists. Relations are
    // followed one way, from product_id to related_id.
    auto rel = conn->prepare(
        "SELECT p.id, p.name, p.is_big FROM related_products r JOIN products p ON p.id = r.related_id "
        "WHERE r.product_id = ? ORDER BY p.id");
    rel.bind(1, *id);
    Json related = Json::array();
    while (rel.step())
        related.push_back(Fields(4)
                              .add("id", std::to_string(rel.integer(0)))
                              .add("name", rel.text(1))
                              .add("is_big", rel.integer(2) ? "1" : "0")
                              .add("img", c.origin + productPicturePath(rel.integer(0), 1))
                              .take());
    rec["mortabet1"] = std::move(related);
    return Reply::ok(std::move(rec));
}

Reply search(Services& s, const Call& c) {
    // The needle is compared with search_name, so that column must hold names folded the same way
    // or matches are lost.
    std::string needle = text::foldForSearch(text::trim(c.field("txt")));
    auto page = readPage(c.field("limit"), c.field("offset"), 20);
    if (!page || text::codePointCount(needle) > kMaxSearchLength) return Reply::fail(status::invalid, Envelope::List);
    // instr() finds an empty string at position 1, so without this check a blank search would list
    // products unfiltered.
    if (needle.empty()) return Reply::fail(status::notFound, Envelope::List);
    auto conn = s.pool.acquire();
    // instr() rather than LIKE: the text is matched literally, "%" and "_" included.
    std::string sql = std::string("SELECT ") + kProductColumns +
                      " FROM products p WHERE instr(p.search_name, ?2) > 0 ORDER BY p.popularity DESC, p.id"
                      " LIMIT ?3 OFFSET ?4";
    return listReply(runProductQuery(*conn, sql, viewerId(*conn, c.field("user_id")), *page, c.origin,
                                     [&](db::Statement& q) {
                                         q.bind(2, needle);
                                         return 3;
                                     }));
}

Reply slideShow(Services& s, const Call& c) {
    auto conn = s.pool.acquire();
    // The "id" sent is the linked product's, or "" when the slide has none. The slide's own id
    // orders the list and names the picture: slide 3 shows /pictures/slides/3.jpg.
    auto q = conn->prepare("SELECT id, title, COALESCE(CAST(product_id AS TEXT), '') FROM slides ORDER BY id");
    Json list = Json::array();
    while (q.step())
        list.push_back({{"id", q.text(2)},
                        {"name", q.text(1)},
                        {"img1", Json::array({c.origin + "/pictures/slides/" + std::to_string(q.integer(0)) + ".jpg"})}});
    return listReply(std::move(list));
}

Reply comments(Services& s, const Call& c) {
    auto id = text::parseCount(text::trim(c.field("id")));
    auto page = readPage(c.field("limit"), c.field("offset"), 50);
    if (!id || !page) return Reply::fail(status::invalid, Envelope::List);
    auto conn = s.pool.acquire();
    // The id settles comments made in the same second or otherwise sharing a time, which keeps
    // pages steady. A product that does not exist gives no rows and so answers like one without
    // comments.
    auto q = conn->prepare(
        "SELECT id, writer, body, reply FROM comments WHERE product_id = ? ORDER BY created_at DESC, id DESC "
        "LIMIT ? OFFSET ?");
    q.bind(1, *id).bind(2, page->limit).bind(3, page->offset);
    Json list = Json::array();
    while (q.step())
        list.push_back({{"id", std::to_string(q.integer(0))}, {"name", q.text(1)}, {"text", q.text(2)}, {"admin_cm", q.text(3)}});
    return listReply(std::move(list));
}

// Checks the form first, then the customer, then the product, and the first failure decides the
// status. Nothing is written until all three have passed.
Reply addComment(Services& s, const Call& c) {
    std::string body(text::trim(c.field("txt")));
    auto productId = text::parseCount(text::trim(c.field("id")));
    if (!productId || body.empty() || text::codePointCount(body) > kMaxCommentLength)
        return Reply::fail(status::invalid, Envelope::Record);
    auto conn = s.pool.acquire();
    auto customer = findCustomer(*conn, c.field("user_id"));
    // Unlike the product lists, which fall back to viewerId's -1, writing needs a real customer
    // row to attach the comment to.
    if (!customer) return Reply::fail(status::forbidden, Envelope::Record);
    // Each lookup's statement ends before the insert: a pending read would block this connection's write.
    bool known = [&] {
        auto p = conn->prepare("SELECT 1 FROM products WHERE id = ?");
        p.bind(1, *productId);
        return p.step();
    }();
    if (!known) return Reply::fail(status::notFound, Envelope::Record);
    // The comment is signed with the first name alone, and the reply does not repeat it:
    // the id is all a caller shows, so neither may hand out the customer's full name.
    std::string writer = [&] {
        auto w = conn->prepare("SELECT trim(fname) FROM customers WHERE id = ?");
        w.bind(1, *customer);
        return w.step() ? w.text(0) : std::string();
    }();
    // Covers a first name made of blanks, which trim() reduced to "", so that no comment is stored
    // unsigned.
    if (writer.empty()) writer = "کاربر فروشگاه";
    auto ins = conn->prepare("INSERT INTO comments (product_id, customer_id, writer, body, created_at) VALUES (?,?,?,?,?) RETURNING id");
    ins.bind(1, *productId).bind(2, *customer).bind(3, writer).bind(4, body).bind(5, c.now);
    if (!ins.step()) return Reply::fail(status::internal, Envelope::Record);
    // Read while the statement stands on the row that RETURNING produced; the reply needs the id
    // after that row is gone.
    std::int64_t id = ins.integer(0);
    ins.run();
    return Reply::ok({{"id", std::to_string(id)}, {"text", body}, {"admin_cm", ""}});
}

namespace {
// A null failure means both ids may be used. Otherwise it holds the status to reply with, and the
// ids must be ignored.
struct FavouriteTarget {
    std::int64_t customer = 0, product = 0;
    const char* failure = nullptr;
};

// Shared by adding and removing, so both refuse alike. The customer is judged first: an unknown
// customer with a malformed product id gets forbidden, not invalid.
FavouriteTarget favouriteTarget(db::Connection& conn, const Call& c) {
    FavouriteTarget t;
    auto customer = findCustomer(conn, c.field("user_id"));
    auto product = text::parseCount(text::trim(c.field("product_id")));
    if (!customer) t.failure = status::forbidden;
    else if (!product) t.failure = status::invalid;
    else {
        // This statement ends with its block, so no read is pending when the caller writes on the
        // same connection.
        auto q = conn.prepare("SELECT 1 FROM products WHERE id = ?");
        q.bind(1, *product);
        if (!q.step()) t.failure = status::notFound;
        t.customer = *customer;
        t.product = *product;
    }
    return t;
}
}  // namespace

Reply addFavourite(Services& s, const Call& c) {
    auto conn = s.pool.acquire();
    auto t = favouriteTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    // Where the pair is unique in the table, adding it again keeps the first row and its added_at,
    // so the product holds its place in the favourites list and the reply is still a success.
    conn->prepare("INSERT INTO favourites (customer_id, product_id, added_at) VALUES (?,?,?) ON CONFLICT DO NOTHING")
        .bind(1, t.customer).bind(2, t.product).bind(3, c.now).run();
    return Reply::ok({{"id", std::to_string(t.product)}, {"is_fave", true}});
}

Reply removeFavourite(Services& s, const Call& c) {
    auto conn = s.pool.acquire();
    auto t = favouriteTarget(*conn, c);
    if (t.failure) return Reply::fail(t.failure, Envelope::Record);
    // Deleting a pair that is not there changes nothing and still succeeds, so a repeated request
    // is harmless.
    conn->prepare("DELETE FROM favourites WHERE customer_id = ? AND product_id = ?").bind(1, t.customer).bind(2, t.product).run();
    return Reply::ok({{"id", std::to_string(t.product)}, {"is_fave", false}});
}

Reply favourites(Services& s, const Call& c) {
    // The client spells these "user_ID" and "offset " (trailing blank).
    auto page = readPage(c.field("limit"), c.form.getAny({"offset ", "offset"}), 50);
    if (!page) return Reply::fail(status::invalid, Envelope::List);
    auto conn = s.pool.acquire();
    auto customer = findCustomer(*conn, c.form.getAny({"user_ID", "user_id"}));
    if (!customer) return Reply::fail(status::forbidden, Envelope::List);
    // ?1 does double duty: it selects the customer's favourites and feeds the EXISTS column, so
    // "is_fave" comes out true in these records.
    std::string sql = std::string("SELECT ") + kProductColumns +
                      " FROM favourites fv JOIN products p ON p.id = fv.product_id WHERE fv.customer_id = ?1"
                      " ORDER BY fv.added_at DESC, p.id LIMIT ?2 OFFSET ?3";
    return listReply(runProductQuery(*conn, sql, *customer, *page, c.origin, [](db::Statement&) { return 2; }));
}

Reply states(Services& s, const Call&) {
    auto conn = s.pool.acquire();
    auto q = conn->prepare("SELECT id, name FROM states ORDER BY id");
    Json list = Json::array();
    while (q.step()) list.push_back({{"state_id", std::to_string(q.integer(0))}, {"name", q.text(1)}});
    return listReply(std::move(list));
}

Reply cities(Services& s, const Call& c) {
    auto state = text::parseCount(text::trim(c.field("state_id")));
    if (!state) return Reply::fail(status::invalid, Envelope::List);
    auto conn = s.pool.acquire();
    auto q = conn->prepare("SELECT id, name FROM cities WHERE state_id = ? ORDER BY id");
    q.bind(1, *state);
    Json list = Json::array();
    while (q.step()) list.push_back({{"id", std::to_string(q.integer(0))}, {"name", q.text(1)}, {"state_id", std::to_string(*state)}});
    // An unknown state and a state without cities both give no rows, hence the same "404".
    return listReply(std::move(list));
}

}  // namespace shop::api
