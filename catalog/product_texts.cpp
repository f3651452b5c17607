/*
 * Turns product fields into the Persian texts shown on tiles and in the detail panel. The
 * functions are stateless and touch no nodes; callers place the results.
 */
#include "catalog/product_texts.h"

#include "platform/util/utf8.h"

namespace shop::catalog {

std::string difficultyLabel(const std::string& proType) {
    if (proType == "0") return "آسان";
    if (proType == "1") return "متوسط";
    if (proType == "2") return "سخت";
    return proType;
}

std::optional<std::string> listSubtitle(const std::string& material, const std::string& city,
                                        const std::string& label) {
    // Lengths as the phone's strings count them: UTF-16 code units.
    const auto c = platform::utf8::utf16Length(city), l = platform::utf8::utf16Length(label);
    // An empty city with the label "سخت" gives c = 0 and l = 3, so material and label are joined.
    // A one-character city gives c = 1, which no branch accepts.
    if (c >= 2 && l >= 2) return material + " - " + city + " - " + label;
    if (c >= 2 && l == 0) return material + " - " + city;
    if (c == 0 && l >= 2) return material + " - " + label;
    if (c == 0 && l == 0) return material;
    return std::nullopt;
}

std::string difficultyLine(const std::string& proType) { return "میزان دشواری: " + difficultyLabel(proType); }

std::array<AttributeLine, 8> attributeLines(const platform::Data01& p) {
    // The panel pairs these with its rows by index, so a line without a value is flagged as
    // hidden, not dropped: without a city, row 6 is hidden and the age group stays in row 7.
    return {{
        {"کد محصول: " + p.pro_indentiy_Code},
        {"تعداد قطعات: " + p.tedad_ghete},
        {"ابعاد: " + p.abad},
        {difficultyLine(p.pro_type)},
        {"جنس محصول: " + p.jens},
        {"نوع محصول: " + p.bana, !p.bana.empty()},
        {"شهر: " + p.citys_name, !p.citys_name.empty()},
        {"گروه سنی: " + p.pro_age},
    }};
}

std::string buyTitle(const std::string& productKindTitle, const platform::Data01& p) {
    return productKindTitle + " " + p.jens + " " + p.name;
}

std::string buyPrice(const platform::Data01& p) { return "قیمت: " + p.price; }

}  // namespace shop::catalog
