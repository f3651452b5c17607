#pragma once
// What a behaviour declares in bind(): fields filled from node paths in the scene file,
// plain values, and actions that buttons in the scene file name as "Class.action".
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <concepts>

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/node.h"

namespace platform {

class Scene;
class Behaviour;
// The interface components (ui.h), declared here as controllers' headers have long met
// them through this one.
struct Text;
struct Image;
struct Button;
struct InputField;
struct ScrollView;
struct GridLayout;
struct LinearLayout;
struct OpacityGroup;
struct Animator;
struct Slider;
struct Toggle;

using Action = std::function<void(const std::string& arg)>;

class Binder {
public:
    enum Need { Required, Optional };

    // Paths are taken from `base`: the root of the file the fields are written in (the
    // scene root, a screen file's node, or the root of a template copy). A path that
    // starts with "/" is taken from the scene root; an empty path is `base` itself.
    Binder(Scene& scene, Node& base, Behaviour& owner, const nlohmann::json& fields, std::string where);
    // More fields for the same behaviour, written in another file with paths from its base
    // (a screen file's "binds"). A field given twice is an error.
    void addSource(const nlohmann::json& fields, Node& base, std::string where);

    void field(const std::string& name, Node*& out, Need need = Required);
    void field(const std::string& name, std::vector<Node*>& out, Need need = Required);
    // A component of the node at the path. Any component kind can be bound: it says what
    // a scene file's error calls it in T::kKindName ("text", "video player").
    template <class T>
        requires std::derived_from<T, Component>
    void field(const std::string& name, T*& out, Need need = Required) {
        out = nullptr;
        Node* n = resolve(name, need);
        if (!n) return;
        out = n->get<T>();
        if (!out) missing(name, *n, T::kKindName);
    }
    void value(const std::string& name, std::string& out, Need need = Optional);
    void value(const std::string& name, float& out, Need need = Optional);
    void value(const std::string& name, int& out, Need need = Optional);
    void value(const std::string& name, bool& out, Need need = Optional);
    void value(const std::string& name, std::vector<std::string>& out, Need need = Optional);

    void action(const std::string& name, std::function<void()> fn);
    void action(const std::string& name, Action fn);

    // Problems found so far ("Login.phoneinputfield: no node at canvas/x"); empty when fine.
    const std::vector<std::string>& errors() const { return errors_; }
    // Fields given in the scene file that the behaviour never declared.
    void finish();

    std::map<std::string, Action>& actions() { return actions_; }

private:
    struct Source {
        const nlohmann::json* fields;
        Node* base;
        std::string where;
    };
    // The source that gives a field, or null (with an error when it is given twice).
    const Source* given(const std::string& name);
    template <class T, class Fits>
    void plainValue(const std::string& name, T& out, Need need, Fits fits, const char* kind);
    Node* find(const Source& s, const std::string& path) const;
    Node* resolve(const std::string& name, Need need);
    void missing(const std::string& name, const Node& n, const char* what);

    Scene& scene_;
    Behaviour& owner_;
    std::string where_;
    std::vector<Source> sources_;
    std::vector<std::string> declared_;
    std::vector<std::string> errors_;
    std::map<std::string, Action> actions_;
};

}  // namespace platform
