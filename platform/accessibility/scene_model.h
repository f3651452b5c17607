#pragma once
// What a screen reader is shown of a scene, worked out without any accessibility
// library: the controls the keyboard can reach (platform/render/focus_order.h), the lists
// around them and the pictures that show, each with its role and its name, the text a
// sighted user reads on it.
#include <string>
#include <vector>

#include "platform/render/layout.h"

namespace platform {
class Node;
}

namespace platform::accessibility {

enum class Role { Button, TextField, PasswordField, CheckBox, Image, List };

struct Item {
    const Node* node = nullptr;
    Role role = Role::Button;
    std::string name;
    int parent = -1;  // the list holding it (index in the same model), -1 for the window
};

// In reading order, lists before what they hold. `shown` is the layout taps use.
std::vector<Item> describeScene(const Node& root, const render::LayoutResult& shown);

// The visible text of a control: its own and its children's texts in order; for a field
// its placeholder (what was typed is the field's text, not its name).
std::string visibleText(const Node& n);

}  // namespace platform::accessibility
