/*
 * Builds the web site's pages as HTML strings, choosing one by comparing the path. Each page
 * passes through shell, which adds the head, styles, navigation and heading around a body. Fixed
 * pages need no data; a product page reads one row from the database and builds its links on the
 * given origin. A path that matches no page gives nullopt, which differs from the 404 page of an
 * unknown product.
 */
#include "web/web_pages.h"

#include "api/catalog.h"
#include "util/text.h"


namespace shop::web {

namespace {

// The title is escaped here, once for the title element and once for the heading, so callers pass
// it as plain text. The body goes in as markup, so callers must escape the values they put into
// it.
std::string shell(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           text::htmlEscape(title) +
           "</title><style>"
           "body{font-family:'Vazirmatn','Noto Sans Arabic','Noto Naskh Arabic',sans-serif;margin:0;background:#faf7f2;"
           "color:#282828;line-height:1.9}"
           "header{background:#145678;color:#fff;padding:1em 1.5em}header a{color:#fff;text-decoration:none}"
           "nav a{margin-left:1.2em;color:#fff}main{max-width:46em;margin:0 auto;padding:1em 1.5em}"
           "img{max-width:100%;border-radius:12px}.price{font-size:1.4em;color:#fb6600;font-weight:bold}"
           ".button{display:inline-block;background:#fb6600;color:#fff;padding:.6em 1.4em;border-radius:2em;"
           "text-decoration:none;margin:.4em 0}dt{font-weight:bold}dd{margin:0 0 .6em 0}"
           "</style></head><body><header><nav><a href=\"/\">فروشگاه</a><a href=\"/app\">اپلیکیشن</a>"
           "<a href=\"/about_us/15\">درباره‌ی ما</a></nav></header><main><h1>" +
           text::htmlEscape(title) + "</h1>" + body + "</main></body></html>\n";
}

// Markup, passed to shell as a body without escaping. Two pages share it under different titles,
// so an edit here shows on both.
const char* kAboutText =
    "<p>فروشگاه ماکت و کاردستی از سال ۱۳۹۶ ماکت‌های چوبی و فلزی، پازل‌های سه‌بعدی و کاردستی‌های کودکان را "
    "می‌سازد و می‌فروشد. بیشتر کارهای ما از بناهای تاریخی ایران الهام گرفته‌اند: از پل خواجو و عمارت "
    "عالی‌قاپو تا برج آزادی و سقاخانه‌های محله‌های قدیم.</p>"
    "<p>هر بسته همه‌ی قطعه‌ها، دفترچه‌ی راهنمای تصویری و فهرست ابزار لازم را دارد. برای بسیاری از "
    "محصولات، محتوای واقعیت افزوده هم آماده کرده‌ایم تا پیش از خرید، ماکت را در اندازه‌ی واقعی روی "
    "میز خانه‌تان ببینید.</p>"
    "<h2>قوانین خرید</h2>"
    "<p>خرید از فروشگاه به معنای پذیرفتن این قوانین است: بهای کالا به تومان و با احتساب مالیات نوشته "
    "شده است؛ سفارش پس از پرداخت در درگاه بانکی ثبت می‌شود و در سه تا هفت روز کاری به نشانی شما "
    "می‌رسد. کالای سالم و باز نشده تا هفت روز پس از دریافت پس گرفته می‌شود و بسته‌ای که قطعه‌ی شکسته "
    "یا کم داشته باشد بی‌هزینه جایگزین می‌شود.</p>"
    "<h2>تماس با ما</h2>"
    "<p>پشتیبانی هر روز جز روزهای تعطیل از ساعت ۹ تا ۱۷ پاسخ‌گوی شماست. پیشنهادها و پرسش‌های خود را "
    "از بخش پشتیبانی برنامه یا از راه کانال‌های فروشگاه برای ما بفرستید.</p>";

}  // namespace

// The number after `prefix`, allowing one trailing slash; nullopt otherwise.
std::optional<std::int64_t> numberAfter(std::string_view path, std::string_view prefix) {
    // The prefix comes off before the trailing slash, so a slash that ends the prefix is not
    // counted as the trailing one. "/SingleProduct/Index/2050/" leaves "2050" for parseCount; with
    // two slashes at the end, "2050/" would be left.
    if (!path.starts_with(prefix)) return std::nullopt;
    path.remove_prefix(prefix.size());
    if (path.ends_with('/')) path.remove_suffix(1);
    return text::parseCount(path);
}

std::optional<Page> shopPage(db::Connection& conn, const std::string& path, const std::string& origin) {
    // An empty path gets the front page too, the same as "/".
    if (path == "/" || path.empty())
        return Page{200, shell("فروشگاه ماکت و کاردستی",
                               "<p>به فروشگاه ما خوش آمدید. ماکت بناهای تاریخی را بسازید و پیش از خرید، در "
                               "واقعیت افزوده روی میز خود ببینید.</p>"
                               "<p><a class=\"button\" href=\"/SingleProduct/Index/2050\">ماکت پل خواجو</a> "
                               "<a class=\"button\" href=\"/SingleProduct/Index/2045\">ماکت عمارت عالی‌قاپو</a></p>"
                               "<p><a href=\"/app\">برنامه‌ی فروشگاه را نصب کنید</a></p>")};
    if (path == "/app" || path == "/app/")
        return Page{200, shell("اپلیکیشن فروشگاه",
                               "<p>با برنامه‌ی فروشگاه محصولات را ببینید، سفارش دهید، سفارش‌های خود را "
                               "پیگیری کنید و ماکت‌ها را در واقعیت افزوده پیش از خرید روی میز خود بگذارید.</p>"
                               "<p><a class=\"button\" href=\"/download/shopclient-latest.tar.gz\">دریافت برنامه</a></p>"
                               "<p>پس از دریافت، بسته را باز کنید و راهنمای درون آن (README.txt) را دنبال کنید.</p>")};
    // The app's about page reads the shop's own text; the numbered page is the menu's terms.
    if (path == "/about_us" || path == "/about_us/") return Page{200, shell("درباره‌ی ما", kAboutText)};
    // Tests whether a number was found, not which one: the menu links to 15, but another number
    // shows the same text. The bare "/about_us/" was already answered above, so it does not reach
    // this test.
    if (numberAfter(path, "/about_us/")) return Page{200, shell("درباره‌ی ما و قوانین", kAboutText)};
    // The id is a number by now and is bound as a parameter, so no path text enters the SQL.
    if (auto id = numberAfter(path, "/SingleProduct/Index/")) {
        auto q = conn.prepare("SELECT id, name, price, code, dimensions, has_ar FROM products WHERE id = ?");
        q.bind(1, *id);
        // The path has the right shape but names no product, so the visitor gets a page with a way
        // back instead of nullopt.
        if (!q.step()) return Page{404, shell("محصول یافت نشد", "<p><a href=\"/\">بازگشت به فروشگاه</a></p>")};
        // Texts from the row are escaped as they are joined in, because shell leaves the body
        // alone. The picture's address is escaped as well, since it stands inside a quoted
        // attribute.
        std::string body = "<img src=\"" + text::htmlEscape(origin + api::productPicturePath(q.integer(0), 1)) +
                           "\" alt=\"" + text::htmlEscape(q.text(1)) + "\">" +
                           "<p class=\"price\">" + text::formatToman(q.integer(2)) + " تومان</p>"
                           "<dl><dt>کد محصول</dt><dd>" + text::htmlEscape(q.text(3)) + "</dd>"
                           "<dt>ابعاد</dt><dd>" + text::htmlEscape(q.text(4)) + "</dd></dl>";
        // The button appears when has_ar is not zero; other products get the page without it.
        if (q.integer(5))
            body += "<p><a class=\"button\" href=\"" + text::htmlEscape(origin + api::bundlePath(q.integer(0))) +
                    "\">مشاهده در واقعیت افزوده</a></p>";
        // The name goes in unescaped because shell escapes titles; doing it here as well would
        // show "&" as "&amp;" on the page.
        return Page{200, shell(q.text(1), body)};
    }
    return std::nullopt;
}

}  // namespace shop::web
