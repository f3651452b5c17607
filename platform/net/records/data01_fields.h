#pragma once
// The one member table of Data01: every JSON member name with the record member it
// fills. The reader looks names up here instead of testing each member by hand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/records/data01.h"

namespace platform::records {

using Data01Target =
    std::variant<std::string Data01::*, std::int64_t Data01::*, bool Data01::*,
                 std::vector<std::string> Data01::*, std::vector<mortabet> Data01::*>;

struct Data01Field {
    std::string_view name;
    Data01Target target;
};

// In declaration order, which is also the order of the server's documentation.
inline constexpr std::array<Data01Field, 51> kData01Fields = {{
    {"post", &Data01::post},
    {"upro_fname", &Data01::upro_fname},
    {"upro_lname", &Data01::upro_lname},
    {"upro_state", &Data01::upro_state},
    {"upro_city", &Data01::upro_city},
    {"state_name", &Data01::state_name},
    {"city_name", &Data01::city_name},
    {"upro_address", &Data01::upro_address},
    {"upro_citiy_Name", &Data01::upro_citiy_Name},
    {"uacc_email", &Data01::uacc_email},
    {"uacc_username", &Data01::uacc_username},
    {"user_ID", &Data01::user_ID},
    {"upro_reg_id", &Data01::upro_reg_id},
    {"upro_tell", &Data01::upro_tell},
    {"is_fave", &Data01::is_fave},
    {"text", &Data01::text},
    {"admin_cm", &Data01::admin_cm},
    {"fs_id", &Data01::fs_id},
    {"ar_link", &Data01::ar_link},
    {"tedad_ghete", &Data01::tedad_ghete},
    {"pro_indentiy_Code", &Data01::pro_indentiy_Code},
    {"citys_name", &Data01::citys_name},
    {"city", &Data01::city},
    {"jens", &Data01::jens},
    {"bana", &Data01::bana},
    {"pro_age", &Data01::pro_age},
    {"pro_type", &Data01::pro_type},
    {"abad", &Data01::abad},
    {"jens_name", &Data01::jens_name},
    {"mortabet1", &Data01::mortabet1},
    {"id", &Data01::id},
    {"basket_id", &Data01::basket_id},
    {"state_id", &Data01::state_id},
    {"name", &Data01::name},
    {"count", &Data01::count},
    {"is_big", &Data01::is_big},
    {"price", &Data01::price},
    {"pro_vazn", &Data01::pro_vazn},
    {"post_price", &Data01::post_price},
    {"fs_pirce_post", &Data01::fs_pirce_post},
    {"fs_totall_tax", &Data01::fs_totall_tax},
    {"fs_off_value", &Data01::fs_off_value},
    {"fs_totall_price", &Data01::fs_totall_price},
    {"code", &Data01::code},
    {"code_posti", &Data01::code_posti},
    {"img", &Data01::img},
    {"img1", &Data01::img1},
    {"kashk", &Data01::kashk},
    {"img_gallery", &Data01::img_gallery},
    {"img_gallery1", &Data01::img_gallery1},
    {"fs_token", &Data01::fs_token},}};

namespace detail {

// Member names are looked up for every member of every record of a reply, so the table
// is an open-addressing hash built at compile time: one hash and, nearly always, one
// comparison per JSON member.
inline constexpr std::size_t kSlotCount = 256;  // a power of two, well above 51
inline constexpr std::uint8_t kEmptySlot = 0xff;

constexpr std::uint32_t hashName(std::string_view name) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

constexpr auto buildSlots() {
    std::array<std::uint8_t, kSlotCount> slots{};
    for (auto& slot : slots) slot = kEmptySlot;
    for (std::size_t i = 0; i < kData01Fields.size(); ++i) {
        std::size_t at = hashName(kData01Fields[i].name) & (kSlotCount - 1);
        while (slots[at] != kEmptySlot) at = (at + 1) & (kSlotCount - 1);
        slots[at] = static_cast<std::uint8_t>(i);
    }
    return slots;
}

inline constexpr auto kSlots = buildSlots();

constexpr bool namesAreUnique() {
    for (std::size_t i = 0; i < kData01Fields.size(); ++i) {
        for (std::size_t j = i + 1; j < kData01Fields.size(); ++j) {
            if (kData01Fields[i].name == kData01Fields[j].name) return false;
        }
    }
    return true;
}
static_assert(namesAreUnique(), "two Data01 members share a JSON name");

}  // namespace detail

// The field a JSON member name fills, or null for a member Data01 does not have.
constexpr const Data01Field* findData01Field(std::string_view name) {
    using namespace detail;
    for (std::size_t at = hashName(name) & (kSlotCount - 1);; at = (at + 1) & (kSlotCount - 1)) {
        const std::uint8_t index = kSlots[at];
        if (index == kEmptySlot) return nullptr;
        if (kData01Fields[index].name == name) return &kData01Fields[index];
    }
}

static_assert(findData01Field("user_ID") == &kData01Fields[11]);
static_assert(findData01Field("user_id") == nullptr);

}  // namespace platform::records
