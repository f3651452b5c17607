// The account screens' own wiring: every page, picker and panel that a control of these
// files shows or hides by path must exist under the account page, or the tap silently
// does nothing for the customer.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(MainScene, EveryPathTheAccountControlsNameExists) {
    const std::filesystem::path scenes = std::filesystem::path(SHOP_SOURCE_ASSETS) / "scenes" / "main";
    std::vector<std::filesystem::path> files{scenes / "account.json"};
    for (const auto& e : std::filesystem::directory_iterator(scenes / "account"))
        if (e.path().extension() == ".json") files.push_back(e.path());

    platform::Node* page = node(A.substr(0, A.size() - 1));
    ASSERT_NE(page, nullptr);
    int seen = 0;
    for (const auto& file : files) {
        const std::string text = readFile(file);
        for (const std::string action : {"accountnav.show(", "accountnav.hide(", "accountnav.panel("}) {
            for (auto at = text.find(action); at != std::string::npos; at = text.find(action, at + 1), ++seen) {
                const auto from = at + action.size(), to = text.find(')', from);
                ASSERT_NE(to, std::string::npos) << file.filename();
                const std::string arg = text.substr(from, to - from);
                if (action == "accountnav.panel(") {
                    EXPECT_TRUE(arg.size() == 1 && arg[0] >= '1' && arg[0] <= '6') << file.filename() << ": " << arg;
                } else {
                    EXPECT_NE(page->find(arg), nullptr) << file.filename() << ": " << action << arg << ")";
                }
            }
        }
    }
    EXPECT_GT(seen, 10) << "the scan found the controls";
}

// Every input of the account forms carries its name in a title of its own, so a customer
// can still tell the fields apart once they hold text.
TEST_F(MainScene, EveryAccountInputHasATitle) {
    int inputs = 0;
    std::vector<std::string> untitled;
    std::function<void(platform::Node&)> walk = [&](platform::Node& n) {
        if (n.get<platform::InputField>()) {
            ++inputs;
            platform::Node* box = n.parent();
            platform::Node* title = nullptr;
            for (std::size_t k = 0; box && k < box->childCount(); ++k)
                if (box->child(k)->name() == "title") title = box->child(k);
            auto* t = title ? title->get<platform::Text>() : nullptr;
            if (!t || t->text.empty()) untitled.push_back(n.path());
        }
        for (std::size_t k = 0; k < n.childCount(); ++k) walk(*n.child(k));
    };
    walk(*node(A.substr(0, A.size() - 1)));
    EXPECT_GE(inputs, 20);
    EXPECT_EQ(untitled, std::vector<std::string>{});
}

}  // namespace
