#include "web/web_pages.h"

#include "api/catalog.h"
#include "util/text.h"


namespace shop::web {

namespace {

std::string shell(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           text::htmlEscape(title) + "</title><style>body{font-family:sans-serif;margin:2em}img{max-width:100%}</style>"
           "</head><body><h1>" + text::htmlEscape(title) + "</h1>" + body + "</body></html>\n";
}
}  // namespace

// The number after `prefix`, allowing one trailing slash; nullopt otherwise.
std::optional<std::int64_t> numberAfter(std::string_view path, std::string_view prefix) {
    if (!path.starts_with(prefix)) return std::nullopt;
    path.remove_prefix(prefix.size());
    if (path.ends_with('/')) path.remove_suffix(1);
    return text::parseCount(path);
}

std::optional<Page> shopPage(db::Connection& conn, const std::string& path, const std::string& origin) {
    if (path == "/" || path.empty())
        return Page{200, shell("فروشگاه ماکت و کاردستی", "<p>به فروشگاه ما خوش آمدید.</p>")};
    if (path == "/app" || path == "/app/")
        return Page{200, shell("اپلیکیشن فروشگاه", "<p>برنامه فروشگاه را روی گوشی خود نصب کنید.</p>")};
    if (path == "/about_us" || path == "/about_us/")
        return Page{200, shell("درباره‌ی ما",
                               "<p>فروشگاه کیت از سال ۱۳۹۸ ماکت، پازل سه‌بعدی و کاردستی می‌فروشد؛ کیت‌هایی که بناهای "
                               "ایران را روی میز شما می‌سازند.</p><p>هر کیت را پیش از خرید با واقعیت افزوده در خانه‌ی خود "
                               "ببینید و با خیال راحت سفارش دهید. سفارش‌ها در سراسر کشور ارسال می‌شوند.</p>")};
    if (numberAfter(path, "/about_us/"))
        return Page{200, shell("درباره ما و قوانین", "<p>خرید از فروشگاه به معنای پذیرفتن قوانین و مقررات آن است.</p>")};
    if (auto id = numberAfter(path, "/SingleProduct/Index/")) {
        auto q = conn.prepare("SELECT id, name, price FROM products WHERE id = ?");
        q.bind(1, *id);
        if (!q.step()) return Page{404, shell("محصول یافت نشد", "")};
        std::string body = "<img src=\"" + text::htmlEscape(origin + api::productPicturePath(q.integer(0), 1)) +
                           "\" alt=\"\"><p>قیمت: " + text::formatToman(q.integer(2)) + " تومان</p>";
        return Page{200, shell(q.text(1), body)};
    }
    return std::nullopt;
}

}  // namespace shop::web
