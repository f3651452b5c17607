// List subtitles and difficulty texts.
#include <gtest/gtest.h>

#include "catalog/product_texts.h"

using namespace shop::catalog;

namespace {

// Codes "0", "1" and "2" map to words, and the other codes tried come back unchanged, the empty
// one included. The match is exact: " 1" with its leading space is not trimmed to "1", so it keeps
// its own text.
TEST(ProductTexts, DifficultyLabelAndLine) {
    struct Case {
        const char* code;
        const char* label;
    };
    const Case cases[] = {{"0", "آسان"}, {"1", "متوسط"}, {"2", "سخت"}, {"3", "3"}, {"10", "10"}, {"", ""}, {" 1", " 1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(difficultyLabel(c.code), c.label) << c.code;
        EXPECT_EQ(difficultyLine(c.code), std::string("میزان دشواری: ") + c.label) << c.code;
    }
}

TEST(ProductTexts, SubtitleLeavesOutEmptyPartsAndKeepsTheTemplateForOneCharacter) {
    struct Case {
        const char* city;
        const char* proType;
        std::optional<std::string> subtitle;
    };
    // A part of exactly one character yields no subtitle, while an empty part is dropped with its
    // separator. Code "3" has the label "3", one character, so nullopt; "10" has two and is
    // joined. "ی" takes two bytes in UTF-8, so length here means characters.
    const Case cases[] = {
        {"یزد", "1", "چوب - یزد - متوسط"},
        {"یزد", "", "چوب - یزد"},
        {"", "2", "چوب - سخت"},
        {"", "", "چوب"},
        {"", "10", "چوب - 10"},
        {"یزد", "3", std::nullopt},  // a one-character label
        {"ی", "1", std::nullopt},    // a one-character city
        {"ی", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listSubtitle("چوب", c.city, difficultyLabel(c.proType)), c.subtitle) << c.city << " / " << c.proType;
}

TEST(ProductTexts, AttributeLinesHideOnlyAnEmptyKindOrCity) {
    platform::Data01 p;
    p.pro_indentiy_Code = "MK-1";
    p.pro_type = "1";
    auto lines = attributeLines(p);
    EXPECT_EQ(lines[0].text, "کد محصول: MK-1");
    EXPECT_EQ(lines[3].text, "میزان دشواری: متوسط");
    // Indices 5 and 6 are the kind and the city, still empty here. The remaining lines stay shown
    // even where their field was not filled.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].shown, i != 5 && i != 6) << i;
    p.bana = "پازل";
    p.citys_name = "شیراز";
    lines = attributeLines(p);
    EXPECT_TRUE(lines[5].shown && lines[6].shown);
    EXPECT_EQ(lines[6].text, "شهر: شیراز");
}

}  // namespace
