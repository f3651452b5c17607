// What a screen reader is told of a screen: roles, names from the visible text, lists
// around what they hold, nothing hidden under a panel, never a typed password.
#include <gtest/gtest.h>

#include "platform/accessibility/scene_model.h"
#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform::accessibility {
namespace {

using render::test::addBox;

Node& labelled(Node& parent, const std::string& name, Rect r, const std::string& text) {
    Node& n = addBox(parent, name, r);
    n.add<Image>();
    n.add<Button>();
    Node& label = addBox(n, "label", {0, 0, r.w, r.h});
    label.add<Text>().text = text;
    return n;
}

TEST(AccessibleScene, ControlsListsAndPicturesWithTheTextTheyShow) {
    Node root("root");
    labelled(root, "login", {100, 100, 600, 160}, "ورود");
    Node& icon = addBox(root, "menu", {1200, 100, 120, 120});  // an icon only: named by its node
    icon.add<Image>();
    icon.add<Button>();
    Node& phone = addBox(root, "phone", {100, 300, 1200, 160});
    phone.add<Image>();
    auto& pf = phone.add<InputField>();
    pf.placeholder = "شماره موبایل";
    pf.text = "0912";
    Node& secret = addBox(root, "password", {100, 500, 1200, 160});
    secret.add<Image>();
    auto& sf = secret.add<InputField>();
    sf.placeholder = "رمز عبور";
    sf.masked = true;
    sf.text = "hunter2";
    Node& remember = addBox(root, "remember", {100, 700, 100, 100});
    remember.add<Toggle>();
    Node& list = addBox(root, "cards", {0, 900, 1440, 800});
    list.add<ScrollView>();
    Node& content = addBox(list, "content", {0, 0, 1440, 800});
    labelled(content, "card", {0, 0, 1440, 400}, "ماکت چوبی");
    auto picture = std::make_shared<Picture>();
    picture->width = picture->height = 4;
    picture->pixels.assign(16, 0xff000000u);
    addBox(root, "poster", {0, 1800, 1440, 300}).add<Image>().picture = picture;
    // A closed drawer's entry off the screen, and a button under a panel: not for the reader.
    labelled(root, "offscreen", {-900, 100, 600, 160}, "درباره ما");
    labelled(root, "covered", {100, 2200, 600, 160}, "پنهان");
    addBox(root, "panel", {0, 2150, 1440, 410}).add<Image>();

    auto items = describeScene(root, render::computeLayout(root));
    struct Want {
        std::string name;
        Role role;
        std::string parent;
    };
    std::vector<Want> want = {
        {"menu", Role::Button, ""},        {"ورود", Role::Button, ""},
        {"شماره موبایل", Role::TextField, ""}, {"رمز عبور", Role::PasswordField, ""},
        {"remember", Role::CheckBox, ""},  {"cards", Role::List, ""},
        {"ماکت چوبی", Role::Button, "cards"}, {"poster", Role::Image, ""},
    };
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(items[i].name, want[i].name);
        EXPECT_EQ(items[i].role, want[i].role);
        EXPECT_EQ(items[i].parent < 0 ? "" : items[items[i].parent].node->name(), want[i].parent);
    }
}

}  // namespace
}  // namespace platform::accessibility
