#include "platform/accessibility/scene_model.h"

#include <algorithm>
#include <unordered_map>

#include "platform/render/focus_order.h"
#include "platform/render/hit_test.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::accessibility {

namespace {

void gatherText(const Node& n, std::string& out) {
    if (!n.activeSelf()) return;
    if (auto* t = n.get<Text>(); t && !t->text.empty() && t->color.a > 0) {
        if (!out.empty()) out += ' ';
        out += t->text;
    }
    for (auto& k : n.children()) gatherText(*k, out);
}

Role roleOf(const Node& n) {
    if (auto* f = n.get<InputField>()) return f->masked || f->contentType == ContentType::Password ? Role::PasswordField : Role::TextField;
    if (n.get<Toggle>()) return Role::CheckBox;
    return Role::Button;
}

}  // namespace

std::string visibleText(const Node& n) {
    // A field is named by its placeholder, which says what goes in; what was typed is its
    // text, read through the text interface.
    if (auto* f = n.get<InputField>()) return f->placeholder.empty() ? n.name() : f->placeholder;
    std::string out;
    gatherText(n, out);
    return out.empty() ? n.name() : out;
}

std::vector<Item> describeScene(const Node& root, const render::LayoutResult& shown) {
    std::vector<Item> items;
    std::unordered_map<const Node*, int> lists;
    // The list a node sits in, added (with its own list) the first time it is needed.
    auto listFor = [&](const Node& n, auto& self) -> int {
        for (const Node* p = n.parent(); p; p = p->parent()) {
            if (!p->get<ScrollView>()) continue;
            if (auto it = lists.find(p); it != lists.end()) return it->second;
            int outer = self(*p, self);
            items.push_back({p, Role::List, p->name(), outer});
            lists[p] = static_cast<int>(items.size()) - 1;
            return lists[p];
        }
        return -1;
    };
    for (const Node* c : render::focusOrder(root, shown)) {
        int parent = listFor(*c, listFor);
        items.push_back({c, roleOf(*c), visibleText(*c), parent});
    }
    // Pictures a sighted user sees: shown, not inside a control (the control names them),
    // not covered at their centre.
    for (const render::PlacedNode& p : shown.nodes) {
        auto* img = p.node->get<Image>();
        if (!img || !img->picture || img->picture->width == 0) continue;
        bool inControl = false;
        for (const Node* a = p.node; a && !inControl; a = a->parent()) inControl = render::isTarget(*a) && !a->get<ScrollView>();
        if (inControl) continue;
        const Vec2 at = p.center();
        if (!p.visibleAt(at) || !render::kCanvas.contains(at)) continue;
        render::Hit hit = render::hitTest(shown, at);
        if (hit.caught < 0 || shown.nodes[hit.caught].node != p.node) continue;
        int parent = listFor(*p.node, listFor);
        std::string name;
        for (auto& k : p.node->children()) gatherText(*k, name);
        items.push_back({p.node, Role::Image, name.empty() ? p.node->name() : name, parent});
    }
    return items;
}

}  // namespace platform::accessibility
