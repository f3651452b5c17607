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
class AudioPlayer;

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
    void field(const std::string& name, AudioPlayer*& out, Need need = Required);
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
    template <class T>
    void component(const std::string& name, T*& out, Need need, const char* what);

    Scene& scene_;
    Behaviour& owner_;
    std::string where_;
    std::vector<Source> sources_;
    std::vector<std::string> declared_;
    std::vector<std::string> errors_;
    std::map<std::string, Action> actions_;
};

}  // namespace platform
