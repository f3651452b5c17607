// A web page read as plain text for the about page.
#include <gtest/gtest.h>

#include "account/page_text.h"

namespace {

TEST(PageText, MarkupGoesTextStays) {
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>سلام</p><p>دنیا</p>", "سلام\nدنیا"},
        {"<html><head><title>عنوان</title><style>p{}</style></head><body><h1>درباره</h1>متن</body></html>", "درباره\nمتن"},
        {"<body><script>document.write('x')</script>پیدا</body>", "پیدا"},
        {"a &amp; b &lt;c&gt; &quot;d&quot; &#1575;&#x628; &unknown; &", "a & b <c> \"d\" اب &unknown; &"},
        {"  many \n\t blanks   here  ", "many blanks here"},
        {"line<br>next<br/>last", "line\nnext\nlast"},
        {"<a href=\"kitshop://payment?x\">پیوند</a>", "پیوند"},
        {"&#0;&#xD800;&#1114112;ok", "ok"},
        {"<p>unclosed <b", "unclosed"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shop::plainTextOfPage(c.html), c.text) << c.html;
}

TEST(PageText, CutAtACharactersStart) {
    // Each Persian letter is two bytes: a limit of 5 keeps two letters whole.
    EXPECT_EQ(shop::plainTextOfPage("سلام", 5), "سل");
}

}  // namespace
