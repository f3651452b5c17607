/*
 * Fills an empty shop database with a demo catalogue and keeps its AR bundles in step with the
 * running build. seedIfEmpty drives everything inside one transaction: a database without products
 * gets the full seed, any other gets the app download and, when they differ, fresh bundles.
 * Pictures, bundles and the download go through putMedia into the media table, keyed by the path
 * they are served under. Product rows are derived from a position in the list of productIds, so
 * the order of that list decides prices, sizes, categories and AR content. Products come first
 * because the demo invoices read their names and prices back.
 */
#include "seed/seed.h"

#include "api/cart.h"
#include "api/catalog.h"
#include "seed/bundle.h"
#include "seed/catalogue_data.h"
#include "seed/embedded_media.h"
#include "seed/picture.h"
#include "util/secrets.h"
#include "util/text.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

namespace shop::seed {

namespace {

// An upsert, so the same path can be written at every start without a duplicate row. modified_at
// moves to the present even when the body is unchanged.
void putMedia(db::Connection& conn, const std::string& path, const char* mime, const std::string& body) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    conn.prepare("INSERT INTO media (path, mime, body, modified_at) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT (path) DO UPDATE SET mime = excluded.mime, body = excluded.body, modified_at = excluded.modified_at")
        .bind(1, path).bind(2, mime).bindBlob(3, body).bind(4, now).run();
}

// A failed build is logged and skipped: the seed goes on, and whatever was stored at the path
// stays. Archive and manifest are written together, so the stored pair comes from one build.
void putBundle(db::Connection& conn, const std::string& path, const Bundle& b) {
    if (!b.error.empty()) {
        spdlog::error("demo bundle {} not built: {}", path, b.error);
        return;
    }
    putMedia(conn, path, "application/zip", b.archive);
    putMedia(conn, path + ".manifest", "text/plain; charset=utf-8", b.manifest);
}

// The two landmark kits the app's menu links to on the shop's web site, by their ids
// there; both carry AR content.
struct LinkedProduct {
    long id;
    // Must equal a name in landmarks() byte for byte; otherwise landmarkOf falls back to the
    // rotation.
    const char* landmark;
};
constexpr LinkedProduct kLinkedProducts[] = {{2045, "عمارت عالی‌قاپو"}, {2050, "پل خواجو"}};

// Gives 58 ids: 51 in the run, 5 single ones and the 2 linked ones. Add new ids at the end, since
// an insertion further up shifts the position, and with it the derived data, of those behind it.
std::vector<long> productIds() {
    std::vector<long> ids;
    for (long id = 121; id <= 171; ++id) ids.push_back(id);
    for (long id : {172L, 173L, 174L, 178L, 191L}) ids.push_back(id);
    for (const auto& p : kLinkedProducts) ids.push_back(p.id);
    return ids;
}

// The landmark a product shows: the linked ones their own, the rest in turn.
const Landmark& landmarkOf(long id, std::size_t i) {
    const auto& marks = landmarks();
    for (const auto& p : kLinkedProducts)
        if (p.id == id)
            for (const auto& m : marks)
                if (std::string_view(m.name) == p.landmark) return m;
    return marks[i % marks.size()];
}

// What the app page offers for download, at the address the app's menu opens.
void seedDownloads(db::Connection& conn) {
    // The package is empty when the build could not make it; an earlier download then stays in
    // place.
    const auto package = embedded::appPackage();
    if (package.empty()) return;
    putMedia(conn, "/download/shopclient-latest.tar.gz", "application/gzip", std::string(package));
}

bool linked(long id) {
    for (const auto& p : kLinkedProducts)
        if (p.id == id) return true;
    return false;
}

// Digits in Persian script, for the texts a customer reads.
std::string persianDigits(long v) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string s;
    // Works on the decimal digits alone, so v must not be negative: a minus sign would index
    // outside the table.
    for (char c : std::to_string(v)) s += digits[c - '0'];
    return s;
}

// A size as the page writes it ("۴۰×۳۰×۱۵ سانتی‌متر": width, depth, height); a part it
// cannot read stays 0, which leaves the kit at its own size.
ProductSize sizeOnPage(const std::string& text) {
    long parts[3] = {0, 0, 0};
    std::size_t k = 0;
    bool inNumber = false;
    for (std::size_t i = 0; i < text.size() && k < 3;) {
        // Persian digits are two bytes in UTF-8: 0xDB 0xB0 .. 0xDB 0xB9.
        if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xDB &&
            static_cast<unsigned char>(text[i + 1]) >= 0xB0 && static_cast<unsigned char>(text[i + 1]) <= 0xB9) {
            // The cap keeps a long run of digits from overflowing: the largest step is 100000 * 10
            // + 9, which fits a 32-bit long.
            parts[k] = std::min(parts[k] * 10 + (static_cast<unsigned char>(text[i + 1]) - 0xB0), 100000L);
            inNumber = true;
            i += 2;
            continue;
        }
        if (inNumber) ++k, inNumber = false;
        ++i;
    }
    return {parts[0], parts[1], parts[2]};
}

// Everything but the time is computed from the id and its position i, without random numbers, so
// two seedings give the same catalogue. The INSERTs have no conflict clause and expect empty
// tables.
void seedProducts(db::Connection& conn, std::int64_t now) {
    const auto& cats = categories();
    for (const auto& c : cats) conn.prepare("INSERT INTO categories (id, name) VALUES (?, ?)").bind(1, c.id).bind(2, c.name).run();
    const auto ids = productIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        long id = ids[i];
        const auto& cat = cats[i % cats.size()];
        const auto& mark = landmarkOf(id, i);
        std::string name = std::string(cat.prefix) + " " + mark.name;
        // 37 and 40 share no factor, so 40 products in a row get 40 different prices. For i = 1
        // the step is 37 and the price 85,000 + 37 * 15,000 = 640,000.
        long price = 85000 + static_cast<long>((i * 37) % 40) * 15000;  // 85,000 .. 670,000
        bool wide = i % 4 == 1;
        // Every third product has AR content. The linked ones are added by id because their
        // position does not ensure it: 2045 stands at 56, and 56 % 3 is 2.
        bool ar = i % 3 == 0 || linked(id);
        // Width runs from 30 to 50, depth from 20 to 35 and height from 15 to 40. The three cycles
        // of 5, 4 and 6 meet again after 60 steps, so the 58 products all differ in size.
        long w = 30 + static_cast<long>(i % 5) * 5, d = 20 + static_cast<long>(i % 4) * 5, h = 15 + static_cast<long>(i % 6) * 5;
        // sizeOnPage reads this text back when bundles are refreshed, so the Persian digits and
        // the order width, depth, height must stay as it expects.
        std::string dims = persianDigits(w) + "×" + persianDigits(d) + "×" + persianDigits(h) + " سانتی‌متر";
        auto ins = conn.prepare(
            "INSERT INTO products (id, category_id, name, search_name, price, code, pieces, dimensions, difficulty, material, "
            "kind, city, age, is_big, weight, popularity, sold, has_ar, gallery_count, created_at) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        ins.bind(1, id).bind(2, cat.id).bind(3, name).bind(4, text::foldForSearch(name)).bind(5, price);
        ins.bind(6, "MK-" + std::to_string(id)).bind(7, persianDigits(40 + static_cast<long>(i * 13 % 200)));
        ins.bind(8, dims).bind(9, std::to_string(i % 3)).bind(10, cat.material).bind(11, cat.kind).bind(12, mark.city);
        ins.bind(13, ageGroups()[i % ageGroups().size()]).bind(14, wide ? 1 : 0).bind(15, 300 + static_cast<long>(i % 7) * 150);
        ins.bind(16, static_cast<long>((i * 53) % 97)).bind(17, static_cast<long>((i * 29) % 61)).bind(18, ar ? 1 : 0);
        // The gallery count of 3 must match the three pictures stored below. Each product is dated
        // one day before the previous one, which gives sorting by age a clear order.
        ins.bind(19, 3).bind(20, now - static_cast<std::int64_t>(i) * 86400);
        ins.run();

        auto variant = static_cast<std::uint32_t>(id);
        // The main picture uses the plain id as its variant, and seedPostersAndSlides draws its
        // grid pictures from the same number so that they show the same scene. The offsets below
        // set the other two gallery pictures apart.
        Canvas main = wide ? drawLandmark(600, 300, variant) : drawLandmark(360, 360, variant);
        putMedia(conn, api::productPicturePath(id, 1), "image/jpeg", encodeJpeg(main));
        std::string png = encodePng(drawLandmark(360, 360, variant + 7919));
        putMedia(conn, api::productPicturePath(id, 2), "image/png", png);
        putMedia(conn, api::productPicturePath(id, 3), "image/jpeg", encodeJpeg(drawLandmark(480, 360, variant + 104729)));
        // The bundle gets the same w, d and h as the page text, in the field order of ProductSize.
        if (ar) putBundle(conn, api::bundlePath(id), makeProductBundle(name, {w, d, h}));
    }
    // Related products: the next three of the same category, wrapping round.
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t k = 1; k <= 3; ++k) {
            // Categories were dealt out by i % cats.size(), so a step of that many positions meets
            // the same category again. With 6 categories, position 0 leads to 6, 12 and 18. A step
            // that wraps back onto the product itself is dropped below.
            std::size_t j = (i + k * cats.size()) % ids.size();
            if (j != i)
                conn.prepare("INSERT INTO related_products (product_id, related_id) VALUES (?, ?) ON CONFLICT DO NOTHING")
                    .bind(1, ids[i]).bind(2, ids[j]).run();
        }
}

void seedComments(db::Connection& conn, std::int64_t now) {
    const auto ids = productIds();
    const auto& list = comments();
    std::size_t n = 0;
    // A few comments on the products the home screen shows, plus a spread of others.
    std::vector<long> targets(std::begin(kFixedProductIds), std::end(kFixedProductIds));
    // Positions 0, 5, 10 and so on up to 55 add 12 products. One that is also among the fixed ids
    // is visited twice and gets a second set of comments.
    for (std::size_t i = 0; i < ids.size(); i += 5) targets.push_back(ids[i]);
    for (long pid : targets)
        for (int k = 0; k < 2 + static_cast<int>(pid % 2); ++k) {
            // n runs on across products, so neighbours get different texts and the list is reused
            // from its start when it runs out. It is already raised when the date is computed: the
            // first comment is one hour old, the second two. An even product id gets two comments,
            // an odd one three.
            const auto& c = list[n++ % list.size()];
            conn.prepare("INSERT INTO comments (product_id, writer, body, reply, created_at) VALUES (?,?,?,?,?)")
                .bind(1, pid).bind(2, c.writer).bind(3, c.text).bind(4, c.reply).bind(5, now - static_cast<std::int64_t>(n) * 3600).run();
        }
}

void seedPostersAndSlides(db::Connection& conn) {
    putMedia(conn, "/AR/poster/1poster.jpg", "image/jpeg", encodeJpeg(drawLandmark(720, 360, 9001)));
    putMedia(conn, "/AR/poster/2poster.jpg", "image/jpeg", encodeJpeg(drawLandmark(720, 360, 9002)));
    // The grid pictures stand for products 129, 172, 157, 148, 173, 142 (1.jpg .. 6.jpg).
    const long gridProducts[] = {129, 172, 157, 148, 173, 142};
    // The place in gridProducts decides the file name: index 0 becomes 1.jpg. Reordering the array
    // changes which product a picture shows.
    for (int i = 0; i < 6; ++i)
        putMedia(conn, "/AR/poster/" + std::to_string(i + 1) + ".jpg", "image/jpeg",
                 encodeJpeg(drawLandmark(360, 360, static_cast<std::uint32_t>(gridProducts[i]))));
    struct Slide {
        const char* title;
        long product;
    };
    // The products named here must be among productIds(), as must those of the grid and of the
    // past invoices.
    const Slide slides[] = {{"جشنواره تخفیف بهاره", 148},
                            {"ماکت‌های تازه رسیده", 173},
                            {"ارسال رایگان برای خریدهای بالای یک میلیون تومان", 142},
                            {"محصولات را در خانه خود با واقعیت افزوده ببینید", 191}};
    int n = 1;
    for (const auto& s : slides) {
        // n is both the row id and the picture's file name, so slide 1 belongs to
        // /pictures/slides/1.jpg.
        conn.prepare("INSERT INTO slides (id, title, product_id) VALUES (?, ?, ?)").bind(1, n).bind(2, s.title).bind(3, s.product).run();
        putMedia(conn, "/pictures/slides/" + std::to_string(n) + ".jpg", "image/jpeg",
                 encodeJpeg(drawLandmark(720, 320, static_cast<std::uint32_t>(5000 + n))));
        ++n;
    }
}

// The two bundles of the app's AR development screen.
void seedFixedBundles(db::Connection& conn) {
    // refreshArBundles looks up this same path and compares it with makePlanesBundle, so path and
    // maker must change in both places.
    putBundle(conn, "/AR/bundles/planes.bundle", makePlanesBundle());
    putBundle(conn, "/AR/bundles/markers.bundle", makeMarkersBundle(encodePng(drawLandmark(360, 360, 7002))));
}

// The demo bundles are packed reproducibly (fixed times and modes), so a stored plane
// bundle that differs from the one this build packs means the shop was seeded by another
// build, with other AR content: every demo bundle is packed anew. Runs inside the
// caller's transaction.
void refreshArBundles(db::Connection& conn) {
    const Bundle planes = makePlanesBundle();
    auto stored = conn.prepare("SELECT body FROM media WHERE path = ?");
    stored.bind(1, "/AR/bundles/planes.bundle");
    // Packing is skipped only when this build's bundle is good, a stored one exists and the bytes
    // are equal. A missing row therefore leads to a full repack.
    if (planes.error.empty() && stored.step() && stored.text(0) == planes.archive) return;
    // Rows are gathered first and the query runs to its end before putBundle starts writing. The
    // two vectors run in parallel: sizes[k] belongs to products[k].
    std::vector<std::pair<long, std::string>> products;
    std::vector<ProductSize> sizes;
    auto q = conn.prepare("SELECT id, name, dimensions FROM products WHERE has_ar = 1");
    while (q.step()) {
        products.emplace_back(static_cast<long>(q.integer(0)), q.text(1));
        sizes.push_back(sizeOnPage(q.text(2)));  // the kit matches what the page says
    }
    for (std::size_t k = 0; k < products.size(); ++k)
        putBundle(conn, api::bundlePath(products[k].first), makeProductBundle(products[k].second, sizes[k]));
    // Stores the new plane bundle as well, so the next start of the same build finds equal bytes
    // and returns early.
    seedFixedBundles(conn);
    spdlog::info("demo AR bundles packed anew");
}

// Each code fills either percent or amount and leaves the other 0. A second run would insert the
// codes again, so this belongs to the first seed alone.
void seedCoupons(db::Connection& conn) {
    // A percentage code capped at 100,000 Toman and a fixed 50,000 Toman code for carts from 200,000 Toman.
    conn.prepare("INSERT INTO coupons (code, percent, amount, max_discount, min_subtotal) VALUES ('OFF10', 10, 0, 100000, 0)").run();
    conn.prepare("INSERT INTO coupons (code, percent, amount, max_discount, min_subtotal) VALUES ('NOROOZ50', 0, 50000, 0, 200000)").run();
}

// The demo customer (see the README) with a few past invoices, so the app's order list
// has something to show on a first run.
void seedDemoCustomer(db::Connection& conn, std::int64_t now, const std::string& password) {
    // Hashing comes before any insert: when it fails, the shop is seeded without a demo customer
    // or invoices.
    auto hash = secrets::hashPassword(password);
    if (!hash) {
        spdlog::error("demo customer not made: the password could not be hashed");
        return;
    }
    auto ins = conn.prepare("INSERT INTO customers (phone, pass_hash, fname, lname, state_id, city_name, address, postal, tell, created_at) "
                            "VALUES (?, ?, 'نگار', 'رضایی', '8', 'تهران', 'خیابان ولیعصر، کوچه‌ی نسترن، پلاک ۷', '1415693111', "
                            "'02188776655', ?) RETURNING id");
    // 120 days back puts the registration before the oldest invoice, which is 96 days old.
    ins.bind(1, kDemoPhone).bind(2, *hash).bind(3, now - 120 * 86400);
    if (!ins.step()) return;
    const std::int64_t customer = ins.integer(0);
    ins.run();
    struct Past {
        int daysAgo;
        const char* state;
        std::vector<std::pair<long, long>> lines;  // product, count
    };
    const Past past[] = {{96, "paid", {{129, 1}, {172, 2}}}, {41, "cancelled", {{157, 1}}}, {9, "paid", {{148, 1}, {173, 1}, {142, 3}}}};
    for (const auto& p : past) {
        std::int64_t subtotal = 0;
        std::vector<std::tuple<long, std::string, std::int64_t, long>> rows;
        for (auto [product, count] : p.lines) {
            auto q = conn.prepare("SELECT name, price FROM products WHERE id = ?");
            q.bind(1, product);
            // A product that is not in the catalogue drops out of the invoice, and out of its
            // subtotal too.
            if (!q.step()) continue;
            // Name and price are copied into the invoice line, so the totals rest on catalogue
            // prices. The first invoice comes to 325,000 + 2 * 190,000 = 705,000 before tax and
            // postage.
            rows.emplace_back(product, q.text(0), q.integer(1), count);
            subtotal += q.integer(1) * count;
        }
        // Whole-number division rounds the tax down. Postage is waived from the threshold itself
        // upwards, and both are worked out from the subtotal alone.
        const std::int64_t tax = subtotal * api::pricing::kTaxPercent / 100;
        const std::int64_t postage = subtotal >= api::pricing::kFreeShippingFrom ? 0 : api::pricing::kDefaultPostage;
        const std::int64_t at = now - static_cast<std::int64_t>(p.daysAgo) * 86400;
        auto inv = conn.prepare(
            "INSERT INTO invoices (public_id, customer_id, state, subtotal, tax, postage, discount, total, fname, lname, phone, tell, "
            "address, state_name, city_name, postal, gateway, created_at, paid_at) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, ?, 'نگار', 'رضایی', ?, '02188776655', 'خیابان ولیعصر، کوچه‌ی نسترن، پلاک ۷', 'تهران', 'تهران', "
            "'1415693111', ?, ?, ?) RETURNING id");
        const bool paid = std::string_view(p.state) == "paid";
        inv.bind(1, secrets::randomHex(8)).bind(2, customer).bind(3, p.state).bind(4, subtotal).bind(5, tax).bind(6, postage);
        // The discount is a literal 0 in the statement, so the total is the plain sum of the other
        // three amounts.
        inv.bind(7, subtotal + tax + postage).bind(8, kDemoPhone).bind(9, paid ? "4" : "").bind(10, at);
        // A paid invoice is settled ten minutes after it was made; a cancelled one has no payment
        // time.
        if (paid) inv.bind(11, at + 600); else inv.bindNull(11);
        if (!inv.step()) continue;
        const std::int64_t invoiceId = inv.integer(0);
        inv.run();
        // Lines come after the invoice because they carry the id it was given.
        for (const auto& [product, name, price, count] : rows)
            conn.prepare("INSERT INTO invoice_lines (invoice_id, product_id, name, price, count) VALUES (?,?,?,?,?)")
                .bind(1, invoiceId).bind(2, product).bind(3, name).bind(4, price).bind(5, count).run();
    }
}

}  // namespace

// Meant to be called at every start. Both ways out commit, so a new early return needs its own
// commit to keep the download and bundles written before it.
void seedIfEmpty(db::Connection& conn, const std::string& demoPassword) {
    // Checked inside the transaction: several shop processes may start on one database at once.
    db::Transaction tx(conn);
    // A single product row is enough to count as seeded; the other tables are not looked at.
    bool seeded = [&] {
        auto count = conn.prepare("SELECT COUNT(*) FROM products");
        count.step();
        return count.integer(0) > 0;
    }();
    // Stands before the branch so that a new build's package also reaches a shop that is already
    // seeded.
    seedDownloads(conn);
    if (seeded) {
        spdlog::info("catalogue already present; seed skipped");
        refreshArBundles(conn);
        tx.commit();
        return;
    }
    // One time is shared by all steps, so the ages of products, comments and invoices count back
    // from the same moment.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    seedProducts(conn, now);
    seedComments(conn, now);
    seedPostersAndSlides(conn);
    seedCoupons(conn);
    seedFixedBundles(conn);
    seedDemoCustomer(conn, now, demoPassword);
    tx.commit();
    spdlog::info("demo shop seeded");
}

}  // namespace shop::seed
