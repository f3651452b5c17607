#pragma once
// The record type that every shop server reply carries, with its nested related
// product. Member names are the JSON member names, so they keep the server's spelling.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct mortabet {
    std::string id;
    std::string name;
    std::string is_big;
    std::string img;
};

// A reply carries only the members that concern it; the others keep these defaults.
struct Data01 {
    std::int64_t post = 0;
    std::string upro_fname;
    std::string upro_lname;
    std::string upro_state;
    std::string upro_city;
    std::string state_name;
    std::string city_name;
    std::string upro_address;
    std::string upro_citiy_Name;
    std::string uacc_email;
    std::string uacc_username;
    std::string user_ID;
    std::string upro_reg_id;
    std::string upro_tell;
    bool is_fave = false;
    std::string text;
    std::string admin_cm;
    std::string fs_id;
    std::string ar_link;
    std::string tedad_ghete;
    std::string pro_indentiy_Code;
    std::string citys_name;
    std::string city;
    std::string jens;
    std::string bana;
    std::string pro_age;
    std::string pro_type;
    std::string abad;
    std::string jens_name;
    std::vector<mortabet> mortabet1;
    std::string id;
    std::string basket_id;
    std::string state_id;
    std::string name;
    std::string count;
    std::string is_big;
    std::string price;
    std::int64_t pro_vazn = 0;
    std::int64_t post_price = 0;
    std::int64_t fs_pirce_post = 0;
    std::int64_t fs_totall_tax = 0;
    std::int64_t fs_off_value = 0;
    std::int64_t fs_totall_price = 0;
    std::string code;
    std::string code_posti;
    std::string img;
    std::vector<std::string> img1;
    std::int64_t kashk = 1;  // the server leaves it out to mean 1
    std::string img_gallery;
    std::vector<std::string> img_gallery1;
    // The key of the invoice's bank page, from shops that guard the page with one; its
    // address is then the invoice id followed by the key.
    std::string fs_token;
};

}  // namespace platform
