#pragma once
// What a behaviour declares in bind(): fields filled from node paths in the scene file,
// plain values, and actions that buttons in the scene file name as "Class.action".
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class Node;
class Scene;
class Behaviour;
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
class VideoPlayer;

using Action = std::function<void(const std::string& arg)>;

class Binder {
public:
    enum Need { Required, Optional };

    // Paths are taken from `base`: the scene root, or the root of a template copy.
    Binder(Scene& scene, Node& base, Behaviour& owner, const nlohmann::json& fields, std::string where);

    void field(const std::string& name, Node*& out, Need need = Required);
    void field(const std::string& name, std::vector<Node*>& out, Need need = Required);
    void field(const std::string& name, Text*& out, Need need = Required);
    void field(const std::string& name, Image*& out, Need need = Required);
    void field(const std::string& name, Button*& out, Need need = Required);
    void field(const std::string& name, InputField*& out, Need need = Required);
    void field(const std::string& name, ScrollView*& out, Need need = Required);
    void field(const std::string& name, GridLayout*& out, Need need = Required);
    void field(const std::string& name, LinearLayout*& out, Need need = Required);
    void field(const std::string& name, OpacityGroup*& out, Need need = Required);
    void field(const std::string& name, Animator*& out, Need need = Required);
    void field(const std::string& name, Slider*& out, Need need = Required);
    void field(const std::string& name, Toggle*& out, Need need = Required);
    void field(const std::string& name, VideoPlayer*& out, Need need = Required);
    void value(const std::string& name, std::string& out, Need need = Optional);
    void value(const std::string& name, float& out, Need need = Optional);
    void value(const std::string& name, int& out, Need need = Optional);
    void value(const std::string& name, bool& out, Need need = Optional);

    void action(const std::string& name, std::function<void()> fn);
    void action(const std::string& name, Action fn);

    // Problems found so far ("Login.phoneinputfield: no node at canvas/x"); empty when fine.
    const std::vector<std::string>& errors() const { return errors_; }
    // Fields given in the scene file that the behaviour never declared.
    void finish();

    std::map<std::string, Action>& actions() { return actions_; }

private:
    Node* resolve(const std::string& name, Need need);
    template <class T>
    void component(const std::string& name, T*& out, Need need, const char* what);

    Scene& scene_;
    Node& base_;
    Behaviour& owner_;
    const nlohmann::json& fields_;
    std::string where_;
    std::vector<std::string> declared_;
    std::vector<std::string> errors_;
    std::map<std::string, Action> actions_;
};

}  // namespace platform
