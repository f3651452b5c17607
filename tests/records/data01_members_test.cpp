// Reading Data01 members: every name, declared types only, lists and nested records.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/records/envelopes.h"

namespace {

using platform::Data01;
using platform::PhotoData1;

// Wraps the text of one data object in a reply with status 200, parses it through PhotoData1 and
// hands back the record, whose members the tests then compare. A refused reply fails the test but
// still yields a default record, so callers can read it without a check of their own. That failure
// matters, because many cases expect defaults and would otherwise look the same as a reply that
// was never read. One test fills the whole record, one sets a single member, and the last runs a
// table of odd values.
Data01 recordOf(const std::string& dataJson) {
    auto reply = PhotoData1::CreateFromJSON(R"({"status":"200","data":)" + dataJson + "}");
    EXPECT_TRUE(reply) << dataJson;
    return reply ? reply->data : Data01{};
}

// Written by hand from the server's member list, independently of the member table,
// so a misspelt or misplaced table entry shows up here.
TEST(Data01Members, EveryMemberIsReadByItsExactName) {
    // Where a value can carry it, the number in it is the member's place in this list, from 1 to
    // 50, so a value that lands in the wrong member names the place it came from.
    const Data01 r = recordOf(R"({
        "post": 1, "upro_fname": "f2", "upro_lname": "f3", "upro_state": "f4",
        "upro_city": "f5", "state_name": "f6", "city_name": "f7", "upro_address": "f8",
        "upro_citiy_Name": "f9", "uacc_email": "f10", "uacc_username": "f11", "user_ID": "f12",
        "upro_reg_id": "f13", "upro_tell": "f14", "is_fave": true, "text": "f16",
        "admin_cm": "f17", "fs_id": "f18", "ar_link": "f19", "tedad_ghete": "f20",
        "pro_indentiy_Code": "f21", "citys_name": "f22", "city": "f23", "jens": "f24",
        "bana": "f25", "pro_age": "f26", "pro_type": "f27", "abad": "f28", "jens_name": "f29",
        "mortabet1": [{"id": "m1", "name": "n1", "is_big": "1", "img": "i1"},
                      {"img": "i2", "id": "m2"}],
        "id": "f31", "basket_id": "f32", "state_id": "f33", "name": "f34", "count": "35",
        "is_big": "f36", "price": "f37", "pro_vazn": 38, "post_price": 39,
        "fs_pirce_post": 40, "fs_totall_tax": 41, "fs_off_value": -42,
        "fs_totall_price": 9007199254740993, "code": "f44", "code_posti": "f45", "img": "f46",
        "img1": ["s1", "s2", "s3"], "kashk": 48, "img_gallery": "f49",
        "img_gallery1": ["g1"]
    })");
    EXPECT_EQ(r.post, 1);
    EXPECT_EQ(r.upro_fname, "f2");
    EXPECT_EQ(r.upro_lname, "f3");
    EXPECT_EQ(r.upro_state, "f4");
    EXPECT_EQ(r.upro_city, "f5");
    EXPECT_EQ(r.state_name, "f6");
    EXPECT_EQ(r.city_name, "f7");
    EXPECT_EQ(r.upro_address, "f8");
    // Odd spellings and capitals such as this one, user_ID and fs_pirce_post are part of the keys.
    // Tidying one on the reading side alone would leave the member at its default, since unknown
    // names are skipped without an error.
    EXPECT_EQ(r.upro_citiy_Name, "f9");
    EXPECT_EQ(r.uacc_email, "f10");
    EXPECT_EQ(r.uacc_username, "f11");
    EXPECT_EQ(r.user_ID, "f12");
    EXPECT_EQ(r.upro_reg_id, "f13");
    EXPECT_EQ(r.upro_tell, "f14");
    EXPECT_TRUE(r.is_fave);
    EXPECT_EQ(r.text, "f16");
    EXPECT_EQ(r.admin_cm, "f17");
    EXPECT_EQ(r.fs_id, "f18");
    // city_name, citys_name and city are three separate members, so their values f7, f22 and f23
    // would expose a mix-up between them.
    EXPECT_EQ(r.ar_link, "f19");
    EXPECT_EQ(r.tedad_ghete, "f20");
    EXPECT_EQ(r.pro_indentiy_Code, "f21");
    EXPECT_EQ(r.citys_name, "f22");
    EXPECT_EQ(r.city, "f23");
    EXPECT_EQ(r.jens, "f24");
    EXPECT_EQ(r.bana, "f25");
    EXPECT_EQ(r.pro_age, "f26");
    EXPECT_EQ(r.pro_type, "f27");
    EXPECT_EQ(r.abad, "f28");
    EXPECT_EQ(r.jens_name, "f29");
    // The size is asserted first because the lines below index into the list, which would be out
    // of bounds if it came back shorter.
    ASSERT_EQ(r.mortabet1.size(), 2u);
    // The nested records use names that the outer record has too (id, name, is_big, img). Their
    // values differ from the outer f31, f34, f36 and f46, so reading from the wrong level shows.
    EXPECT_EQ(r.mortabet1[0].id, "m1");
    EXPECT_EQ(r.mortabet1[0].name, "n1");
    EXPECT_EQ(r.mortabet1[0].is_big, "1");
    EXPECT_EQ(r.mortabet1[0].img, "i1");
    EXPECT_EQ(r.mortabet1[1].id, "m2");
    // The second element has no name and lists img before id: a missing member is empty instead of
    // carrying n1 over, and the order of keys does not matter.
    EXPECT_EQ(r.mortabet1[1].name, "");
    EXPECT_EQ(r.mortabet1[1].img, "i2");
    EXPECT_EQ(r.id, "f31");
    EXPECT_EQ(r.basket_id, "f32");
    EXPECT_EQ(r.state_id, "f33");
    EXPECT_EQ(r.name, "f34");
    EXPECT_EQ(r.count, "35");
    EXPECT_EQ(r.is_big, "f36");
    EXPECT_EQ(r.price, "f37");
    EXPECT_EQ(r.pro_vazn, 38);
    EXPECT_EQ(r.post_price, 39);
    EXPECT_EQ(r.fs_pirce_post, 40);
    EXPECT_EQ(r.fs_totall_tax, 41);
    EXPECT_EQ(r.fs_off_value, -42);
    // This is 2^53 + 1; a detour through a double would round it to 9007199254740992.
    EXPECT_EQ(r.fs_totall_price, 9007199254740993);  // beyond a double's exact range
    EXPECT_EQ(r.code, "f44");
    EXPECT_EQ(r.code_posti, "f45");
    EXPECT_EQ(r.img, "f46");
    EXPECT_EQ(r.img1, (std::vector<std::string>{"s1", "s2", "s3"}));
    // Given as 48 because the default is 1, so a member that was never read cannot pass.
    EXPECT_EQ(r.kashk, 48);
    EXPECT_EQ(r.img_gallery, "f49");
    EXPECT_EQ(r.img_gallery1, (std::vector<std::string>{"g1"}));
}

TEST(Data01Members, MissingMembersKeepTheirDefaults) {
    const Data01 r = recordOf(R"({"id": "5"})");
    EXPECT_EQ(r.id, "5");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.post, 0);
    EXPECT_FALSE(r.is_fave);
    EXPECT_TRUE(r.img1.empty());
    EXPECT_TRUE(r.mortabet1.empty());
    // The default here is 1 and not 0, so a record that is merely zeroed would be wrong.
    EXPECT_EQ(r.kashk, 1);
}

// One row of the table: a label for failure messages, the text of the data object, and the check
// to run on the record read from it.
struct TypeCase {
    const char* name;
    const char* data;
    std::function<void(const Data01&)> check;
};

// Each value is read only as its declared JSON type; anything else is the default.
TEST(Data01Members, ValuesAreReadOnlyAsTheirDeclaredType) {
    // A wrong type costs the member its value but never the reply, which recordOf expects to parse
    // in each row. For integers the written form counts: 3.0 is a float and reads as 0, not 3, and
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds.
    const std::vector<TypeCase> cases = {
        {"text from null", R"({"name": null})", [](const Data01& r) { EXPECT_EQ(r.name, ""); }},
        {"text from a number", R"({"count": 3})", [](const Data01& r) { EXPECT_EQ(r.count, ""); }},
        {"text from a boolean", R"({"is_big": true})", [](const Data01& r) { EXPECT_EQ(r.is_big, ""); }},
        {"text from a list", R"({"img": ["a.jpg"]})", [](const Data01& r) { EXPECT_EQ(r.img, ""); }},
        {"text from an object", R"({"price": {"v": "10"}})", [](const Data01& r) { EXPECT_EQ(r.price, ""); }},
        {"integer from digits in text", R"({"post": "3"})", [](const Data01& r) { EXPECT_EQ(r.post, 0); }},
        {"integer from a fraction", R"({"post": 3.5})", [](const Data01& r) { EXPECT_EQ(r.post, 0); }},
        {"integer from a whole float", R"({"post": 3.0})", [](const Data01& r) { EXPECT_EQ(r.post, 0); }},
        {"integer beyond 64 bits", R"({"post": 9223372036854775808})",
         [](const Data01& r) { EXPECT_EQ(r.post, 0); }},
        {"integer from a boolean", R"({"fs_totall_tax": true})",
         [](const Data01& r) { EXPECT_EQ(r.fs_totall_tax, 0); }},
        {"negative integer", R"({"fs_off_value": -1500})",
         [](const Data01& r) { EXPECT_EQ(r.fs_off_value, -1500); }},
        {"kashk of the wrong type stays 1", R"({"kashk": "0"})", [](const Data01& r) { EXPECT_EQ(r.kashk, 1); }},
        {"kashk null stays 1", R"({"kashk": null})", [](const Data01& r) { EXPECT_EQ(r.kashk, 1); }},
        {"kashk given as 0", R"({"kashk": 0})", [](const Data01& r) { EXPECT_EQ(r.kashk, 0); }},
        {"boolean from 1", R"({"is_fave": 1})", [](const Data01& r) { EXPECT_FALSE(r.is_fave); }},
        {"boolean from text", R"({"is_fave": "true"})", [](const Data01& r) { EXPECT_FALSE(r.is_fave); }},
        {"boolean false", R"({"is_fave": false})", [](const Data01& r) { EXPECT_FALSE(r.is_fave); }},
        {"text list from text", R"({"img1": "a.jpg"})", [](const Data01& r) { EXPECT_TRUE(r.img1.empty()); }},
        {"text list keeps positions of wrong elements", R"({"img_gallery1": ["a", 5, null, {}, "b"]})",
         [](const Data01& r) {
             // Wrong elements turn into empty texts instead of being dropped, so "b" stays at
             // index 4 and positions still match what the server sent.
             EXPECT_EQ(r.img_gallery1, (std::vector<std::string>{"a", "", "", "", "b"}));
         }},
        {"empty text list", R"({"img1": []})", [](const Data01& r) { EXPECT_TRUE(r.img1.empty()); }},
        {"related list from an object", R"({"mortabet1": {"id": "1"}})",
         [](const Data01& r) { EXPECT_TRUE(r.mortabet1.empty()); }},
        {"related list with wrong elements and members",
         R"({"mortabet1": [7, {"id": 9, "name": "n", "img": null, "extra": [1]}]})",
         [](const Data01& r) {
             // A failed ASSERT returns from this lambda alone, so the remaining rows still run.
             ASSERT_EQ(r.mortabet1.size(), 2u);
             // The first element was the number 7; it keeps its place as a record of defaults.
             EXPECT_EQ(r.mortabet1[0].id, "");
             EXPECT_EQ(r.mortabet1[0].name, "");
             // Inside a nested record the types are just as strict: the number 9 is not turned
             // into text, while the valid name beside it is still read.
             EXPECT_EQ(r.mortabet1[1].id, "");
             EXPECT_EQ(r.mortabet1[1].name, "n");
             EXPECT_EQ(r.mortabet1[1].img, "");
         }},
        {"names are matched exactly", R"({"Name": "x", "name ": "y", "user_id": "z", "ID": "w"})",
         [](const Data01& r) {
             // The keys sent differ by a capital or a trailing space, and that is enough to make
             // them unknown.
             EXPECT_EQ(r.name, "");
             EXPECT_EQ(r.user_ID, "");
             EXPECT_EQ(r.id, "");
         }},
        {"a repeated member ends as the last one says", R"({"name": "a", "name": 5, "post": 2, "post": 4})",
         [](const Data01& r) {
             // The later value replaces the earlier one even when its type is wrong: 5 is not
             // text, so name goes back to empty instead of keeping "a".
             EXPECT_EQ(r.name, "");
             EXPECT_EQ(r.post, 4);
         }},
        {"extra members of any shape are skipped",
         R"({"zzz": {"deep": [[[{"id": "no"}]]]}, "id": "7", "aaa": null, "mortabet": "x"})",
         [](const Data01& r) {
             // The id buried inside zzz must not reach the record, and mortabet without its 1 is a
             // different name.
             EXPECT_EQ(r.id, "7");
             EXPECT_TRUE(r.mortabet1.empty());
         }},
    };
    for (const TypeCase& c : cases) {
        // Adds the row's label to failures, including those raised inside recordOf, which could
        // not otherwise be told apart.
        SCOPED_TRACE(c.name);
        c.check(recordOf(c.data));
    }
}

}  // namespace
