// Comment markup as the shop stores it, read back as plain text.
#include <gtest/gtest.h>

#include "catalog/comment_text.h"

using shop::catalog::plainText;

namespace {

// Runs of blanks, including no-break spaces, shrink to one space and the ends are trimmed. Unknown
// entities, &#0; and the surrogate &#xD800; stay as written, and a "<" before a space is text,
// while a tag cut off at the end is dropped. &#1740; and &#x6CC; are the same letter in decimal
// and hex.
TEST(CommentText, MarkupAndEntitiesGiveWayToPlainText) {
    struct Case {
        const char* html;
        const char* plain;
    } cases[] = {
        {"<p>عالی بود&nbsp;</p>", "عالی بود"},
        {"<p>اول</p><p>دوم</p>", "اول دوم"},
        {"خط<br/>بعدی", "خط بعدی"},
        {"<p style=\"text-align: right;\"><strong>قوی</strong> و <em>کج</em></p>", "قوی و کج"},
        {"  چند \t\n  فاصله  ", "چند فاصله"},
        {"\xC2\xA0نیم\xC2\xA0\xC2\xA0فاصله", "نیم فاصله"},
        {"می&zwnj;کنم", "می\u200cکنم"},
        {"&lt;b&gt; &amp; &quot;x&quot; &#1740; &#x6CC;", "<b> & \"x\" \u06cc \u06cc"},
        {"&laquo;نقل&raquo;", "«نقل»"},
        {"a &unknown; b &#0; c &#xD800; d & e", "a &unknown; b &#0; c &#xD800; d & e"},
        {"۳ < ۵ و ۵ > ۳", "۳ < ۵ و ۵ > ۳"},
        {"قبل<!-- <p>پنهان</p> -->بعد", "قبل بعد"},
        {"بریده <p class=", "بریده"},
        {"", ""},
        {"<p>&nbsp;</p>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plainText(c.html), c.plain) << c.html;
}

// A comment puts its writer on a line above the text; a reply is indented by two spaces and keeps
// writer and text on one line.
TEST(CommentText, TheWriterStandsOnItsOwnLine) {
    EXPECT_EQ(shop::catalog::commentLine("حسین کریمی", "<p>راهنمای خوب</p>"), "حسین کریمی\nراهنمای خوب");
    EXPECT_EQ(shop::catalog::replyLine("فروشگاه", "<p>ممنون</p>"), "  فروشگاه: ممنون");
}

}  // namespace
