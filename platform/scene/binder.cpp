#include "platform/scene/binder.h"

#include <algorithm>

#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform {

Binder::Binder(Scene& scene, Node& base, Behaviour& owner, const nlohmann::json& fields, std::string where)
    : scene_(scene), base_(base), owner_(owner), fields_(fields), where_(std::move(where)) {}

Node* Binder::resolve(const std::string& name, Need need) {
    declared_.push_back(name);
    auto it = fields_.find(name);
    if (it == fields_.end() || it->is_null()) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not bound in the scene file");
        return nullptr;
    }
    if (!it->is_string()) {
        errors_.push_back(where_ + "." + name + ": expected a node path");
        return nullptr;
    }
    std::string path = it->get<std::string>();
    Node* n = path.empty() ? &base_ : base_.find(path);
    if (!n) {
        errors_.push_back(where_ + "." + name + ": no node at \"" + path + "\"");
        return nullptr;
    }
    owner_.boundNodes_.emplace_back(name, n);
    return n;
}

template <class T>
void Binder::component(const std::string& name, T*& out, Need need, const char* what) {
    out = nullptr;
    Node* n = resolve(name, need);
    if (!n) return;
    out = n->get<T>();
    if (!out) errors_.push_back(where_ + "." + name + ": node \"" + n->path() + "\" has no " + what);
}

void Binder::field(const std::string& name, Node*& out, Need need) { out = resolve(name, need); }

void Binder::field(const std::string& name, std::vector<Node*>& out, Need need) {
    declared_.push_back(name);
    out.clear();
    auto it = fields_.find(name);
    if (it == fields_.end()) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not bound in the scene file");
        return;
    }
    if (!it->is_array()) {
        errors_.push_back(where_ + "." + name + ": expected a list of node paths");
        return;
    }
    for (auto& p : *it) {
        Node* n = p.is_string() ? base_.find(p.get<std::string>()) : nullptr;
        if (!n) {
            errors_.push_back(where_ + "." + name + ": no node at \"" + (p.is_string() ? p.get<std::string>() : p.dump()) + "\"");
            continue;
        }
        out.push_back(n);
    }
}

void Binder::field(const std::string& n, Text*& o, Need d) { component(n, o, d, "text"); }
void Binder::field(const std::string& n, Image*& o, Need d) { component(n, o, d, "image"); }
void Binder::field(const std::string& n, Button*& o, Need d) { component(n, o, d, "button"); }
void Binder::field(const std::string& n, InputField*& o, Need d) { component(n, o, d, "input field"); }
void Binder::field(const std::string& n, ScrollView*& o, Need d) { component(n, o, d, "scroll view"); }
void Binder::field(const std::string& n, GridLayout*& o, Need d) { component(n, o, d, "grid layout"); }
void Binder::field(const std::string& n, LinearLayout*& o, Need d) { component(n, o, d, "layout"); }
void Binder::field(const std::string& n, OpacityGroup*& o, Need d) { component(n, o, d, "opacity group"); }
void Binder::field(const std::string& n, Animator*& o, Need d) { component(n, o, d, "animator"); }
void Binder::field(const std::string& n, Slider*& o, Need d) { component(n, o, d, "slider"); }
void Binder::field(const std::string& n, Toggle*& o, Need d) { component(n, o, d, "toggle"); }
void Binder::field(const std::string& n, VideoPlayer*& o, Need d) { component(n, o, d, "video player"); }

void Binder::value(const std::string& name, std::string& out, Need need) {
    declared_.push_back(name);
    auto it = fields_.find(name);
    if (it == fields_.end()) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not set in the scene file");
        return;
    }
    if (it->is_string()) out = it->get<std::string>();
    else errors_.push_back(where_ + "." + name + ": expected a text");
}

void Binder::value(const std::string& name, float& out, Need need) {
    declared_.push_back(name);
    auto it = fields_.find(name);
    if (it == fields_.end()) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not set in the scene file");
        return;
    }
    // Clamped: converting a double outside float's range is undefined.
    if (it->is_number()) out = static_cast<float>(std::clamp(it->get<double>(), -3.0e38, 3.0e38));
    else errors_.push_back(where_ + "." + name + ": expected a number");
}

void Binder::value(const std::string& name, int& out, Need need) {
    declared_.push_back(name);
    auto it = fields_.find(name);
    if (it == fields_.end()) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not set in the scene file");
        return;
    }
    if (it->is_number_integer()) out = it->get<int>();
    else errors_.push_back(where_ + "." + name + ": expected a whole number");
}

void Binder::action(const std::string& name, std::function<void()> fn) {
    actions_[name] = [fn = std::move(fn)](const std::string&) { fn(); };
}

void Binder::action(const std::string& name, Action fn) { actions_[name] = std::move(fn); }

void Binder::finish() {
    if (!fields_.is_object()) return;
    for (auto& [k, v] : fields_.items())
        if (std::find(declared_.begin(), declared_.end(), k) == declared_.end())
            errors_.push_back(where_ + "." + k + ": no such field");
}

}  // namespace platform
