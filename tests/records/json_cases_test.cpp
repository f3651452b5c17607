// The reply reader over a public collection of JSON test cases (data/json-parsing, with
// its licence): "y_" cases are JSON, "n_" cases are not, "i_" cases may go either way.
// Each is read as a whole body and as the `data` of each envelope. JSON always reads;
// anything else ends on the quiet failure path; nothing crashes or hangs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/net/records/envelopes.h"

namespace {

using platform::PhotoData;
using platform::PhotoData1;
using platform::PhotoData3;

struct JsonCase {
    std::string name;
    std::string text;
};

std::vector<JsonCase> loadCases() {
    std::vector<JsonCase> cases;
    for (const auto& entry : std::filesystem::directory_iterator(JSON_CASES_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        cases.push_back({entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return cases;
}

bool topLevelObject(const std::string& text) {
    const auto at = text.find_first_not_of(" \t\r\n");
    return at != std::string::npos && text[at] == '{';
}

TEST(JsonCases, ValidJsonReadsAndTheRestFailsQuietly) {
    const auto cases = loadCases();
    ASSERT_EQ(cases.size(), 318u);
    int accepted = 0, refused = 0;
    for (const auto& c : cases) {
        const char kind = c.name[0];
        const std::string wrapped = "{\"status\":\"200\",\"data\":" + c.text + "}";
        const bool list = PhotoData::CreateFromJSON(wrapped).has_value();
        const bool single = PhotoData1::CreateFromJSON(wrapped).has_value();
        const bool code = PhotoData3::CreateFromJSON(wrapped).has_value();
        const bool whole = PhotoData::CreateFromJSON(c.text).has_value();
        EXPECT_EQ(list, single) << c.name;
        EXPECT_EQ(list, code) << c.name;
        if (kind == 'y') {
            EXPECT_TRUE(list) << c.name << " is JSON";
            EXPECT_EQ(whole, topLevelObject(c.text)) << c.name;
        } else if (kind == 'n') {
            EXPECT_FALSE(list) << c.name << " is not JSON";
            EXPECT_FALSE(whole) << c.name << " is not JSON";
        }
        (list ? accepted : refused) += 1;
    }
    EXPECT_GT(accepted, 95);
    EXPECT_GT(refused, 188);
}

// What a y_ case holds arrives in the record where the envelope has a place for it.
TEST(JsonCases, AnObjectCaseFillsTheRecordItNames) {
    const auto single = PhotoData1::CreateFromJSON(
        R"({"status":"200","data":{"name":"\u0645\u062d\u0635\u0648\u0644","post":-0,"img1":["a","\ud834\udd1e"],"x":[[[]]]}})");
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->data.name, "محصول");
    EXPECT_EQ(single->data.post, 0);
    EXPECT_EQ(single->data.img1, (std::vector<std::string>{"a", "\xF0\x9D\x84\x9E"}));
}

}  // namespace
