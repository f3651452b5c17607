/*
 * Turns scene JSON into a tree of nodes with components and bound behaviours. build() walks the
 * JSON, expanding includes on the way, and only notes behaviours, binds and tap strings in a
 * Pending; once the nodes hang in the scene, bindAll() works through those notes, since they may
 * refer to nodes or behaviours built later. Bad data throws inside build() and comes out of the
 * load functions as an error text. A whole scene is returned bound but not awoken, while a
 * template copy is also awoken before instantiate() returns.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <type_traits>
#include <sstream>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace platform {

using nlohmann::json;

namespace {

// Limits both the depth of nodes and the length of an include chain, so a file that includes
// itself ends in an error and not in endless recursion.
constexpr int kMaxDepth = 64;

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Numbers of a scene file, clamped into the type they are read as: converting a double
// outside a type's range is undefined, and a file may say 1e300 anywhere.
template <class T>
T clampedNumber(const json& j) {
    // get<double>() throws when the value is not a number; callers either check first or let the
    // throw end the load.
    const double d = j.get<double>();
    if (std::isnan(d)) return T{};
    if constexpr (std::is_integral_v<T>) {
        // Clamps first, then drops the fraction: for a color channel 300 becomes 255, -5 becomes 0
        // and 12.7 becomes 12.
        return static_cast<T>(std::clamp(d, static_cast<double>(std::numeric_limits<T>::min()),
                                         static_cast<double>(std::numeric_limits<T>::max())));
    } else {
        const double most = std::numeric_limits<T>::max();
        return static_cast<T>(std::clamp(d, -most, most));
    }
}

// A single number fills both axes, so 8 reads as {8, 8}. Any other shape gives the fallback,
// including the null that callers pass for a missing key.
Vec2 vec2(const json& j, Vec2 fallback) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
        return {clampedNumber<float>(j[0]), clampedNumber<float>(j[1])};
    if (j.is_number()) return {clampedNumber<float>(j), clampedNumber<float>(j)};
    return fallback;
}

// Takes a list of three or four channels, or "#RRGGBB" with an optional alpha pair; without alpha
// the color is opaque. Other shapes, null among them, give the fallback.
Color color(const json& j, Color fallback) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        Color c;
        auto channel = [](const json& v) { return clampedNumber<std::uint8_t>(v); };  // not a number: refused
        c.r = channel(j[0]);
        c.g = channel(j[1]);
        c.b = channel(j[2]);
        c.a = j.size() == 4 ? channel(j[3]) : 255;
        return c;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            // Reads two hex digits at an offset: "#FF8000" gives 255, 128 and 0 from offsets 1, 3
            // and 5. Letters such as "zz" make stoi throw, which ends the load.
            auto hex = [&](int at) { return static_cast<std::uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16)); };
            return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : std::uint8_t(255)};
        }
    }
    return fallback;
}

// num(), flag() and str() share one rule: a missing key or a value of the wrong type gives the
// fallback without an error.
template <class T>
T num(const json& obj, const char* key, T fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? clampedNumber<T>(*it) : fallback;
}
bool flag(const json& obj, const char* key, bool fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
std::string str(const json& obj, const char* key, const std::string& fallback = {}) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : fallback;
}
// One number sets all four sides, a list of four sets them in turn. With anything else `out` keeps
// the values it came with.
void padding(const json& obj, float out[4]) {
    auto it = obj.find("padding");
    if (it == obj.end()) return;
    if (it->is_number())
        for (int i = 0; i < 4; ++i) out[i] = clampedNumber<float>(*it);
    else if (it->is_array() && it->size() == 4)
        for (int i = 0; i < 4; ++i) out[i] = clampedNumber<float>((*it)[i]);
}

// Named anchor presets keep scene files short.
void anchorPreset(RectTransform& r, const std::string& name) {
    struct P { const char* n; Vec2 mn, mx, pv; };
    static constexpr P presets[] = {
        {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
        {"top", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
        {"bottom", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},
        {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},
        {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},
        {"topStretch", {0, 0}, {1, 0}, {0.5f, 0}},
        {"bottomStretch", {0, 1}, {1, 1}, {0.5f, 1}},
        {"leftStretch", {0, 0}, {0, 1}, {0, 0.5f}},
        {"rightStretch", {1, 0}, {1, 1}, {1, 0.5f}},
        {"topLeft", {0, 0}, {0, 0}, {0, 0}},
        {"topRight", {1, 0}, {1, 0}, {1, 0}},
        {"bottomLeft", {0, 1}, {0, 1}, {0, 1}},
        {"bottomRight", {1, 1}, {1, 1}, {1, 1}},
    };
    for (auto& p : presets)
        if (name == p.n) {
            r.anchorMin = p.mn;
            r.anchorMax = p.mx;
            r.pivot = p.pv;
            return;
        }
    // A misspelt preset ends the load, unlike most wrong values, which fall back.
    throw LoadError("unknown anchor preset \"" + name + "\"");
}

void readRect(RectTransform& r, const json& j) {
    // The preset goes first, so that an explicit anchorMin, anchorMax or pivot in the same object
    // can override part of it.
    if (auto a = str(j, "anchor"); !a.empty()) anchorPreset(r, a);
    if (j.contains("anchorMin")) r.anchorMin = vec2(j["anchorMin"], r.anchorMin);
    if (j.contains("anchorMax")) r.anchorMax = vec2(j["anchorMax"], r.anchorMax);
    if (j.contains("pivot")) r.pivot = vec2(j["pivot"], r.pivot);
    if (j.contains("pos")) r.anchoredPosition = vec2(j["pos"], r.anchoredPosition);
    if (j.contains("size")) r.sizeDelta = vec2(j["size"], r.sizeDelta);
    if (j.contains("scale")) r.scale = vec2(j["scale"], r.scale);
    r.rotation = num(j, "rotation", r.rotation);
}

// These word-to-enum readers do not fail: an unknown or missing word gives the last return, here
// Start.
HAlign halign(const std::string& s) {
    if (s == "center") return HAlign::Center;
    if (s == "end") return HAlign::End;
    if (s == "left") return HAlign::Left;
    if (s == "right") return HAlign::Right;
    return HAlign::Start;
}
VAlign valign(const std::string& s) {
    if (s == "top") return VAlign::Top;
    if (s == "bottom") return VAlign::Bottom;
    return VAlign::Middle;
}
Easing easing(const std::string& s) {
    if (s == "linear") return Easing::Linear;
    if (s == "easeIn") return Easing::EaseIn;
    if (s == "easeInOut") return Easing::EaseInOut;
    return Easing::EaseOut;
}

// Each of position, size, alpha and color is animated only if its key is present. Without "from"
// the tween starts at the current value. A missing "to" means zero for position and size, 1 for
// alpha and opaque white for color.
void readTween(Tween& t, const json& j) {
    t.duration = num(j, "duration", t.duration);
    t.easing = easing(str(j, "easing", "easeOut"));
    if (auto it = j.find("position"); it != j.end()) {
        t.hasPosition = true;
        t.positionFromCurrent = !it->contains("from");
        if (!t.positionFromCurrent) t.fromPosition = vec2((*it)["from"], {});
        t.toPosition = vec2(it->value("to", json()), {});
    }
    if (auto it = j.find("size"); it != j.end()) {
        t.hasSize = true;
        t.sizeFromCurrent = !it->contains("from");
        if (!t.sizeFromCurrent) t.fromSize = vec2((*it)["from"], {});
        t.toSize = vec2(it->value("to", json()), {});
    }
    if (auto it = j.find("alpha"); it != j.end()) {
        t.hasAlpha = true;
        t.alphaFromCurrent = !it->contains("from");
        t.fromAlpha = num(*it, "from", 1.f);
        t.toAlpha = num(*it, "to", 1.f);
    }
    if (auto it = j.find("color"); it != j.end()) {
        t.hasColor = true;
        t.colorFromCurrent = !it->contains("from");
        if (!t.colorFromCurrent) t.fromColor = color((*it)["from"], {});
        t.toColor = color(it->value("to", json()), {});
    }
}

ContentType contentType(const std::string& s) {
    if (s == "digits") return ContentType::Digits;
    if (s == "password") return ContentType::Password;
    return ContentType::Standard;
}

}  // namespace

// What build() leaves for bindAll(). One Pending serves a whole load or template copy, so a tap or
// bind in one branch can reach a behaviour in another. The plain pointers hold because nodes and
// components are owned through unique_ptr and do not move when the tree is put together.
struct SceneLoader::Pending {
    // Paths are taken from `base`: the root of the file they are written in (null: the
    // scene root or the template copy's root).
    struct BehaviourEntry {
        Behaviour* behaviour;
        // A copy, because expanded JSON is local to the build() call that read it.
        json fields;
        // Place named in error texts: node path, then "#" and the class.
        std::string where;
        Node* base;
    };
    // A screen file's fields for a behaviour that lives elsewhere (on the carrier).
    struct BindsEntry {
        std::string className;
        json fields;
        std::string where;
        Node* base;
    };
    struct TapEntry {
        Button* button;
        std::vector<std::string> bindings;
        std::string where;
    };
    std::vector<BehaviourEntry> behaviours;
    std::vector<BindsEntry> binds;
    std::vector<TapEntry> taps;
    Node* fileRoot = nullptr;  // the node of the included file being built
};

// Parses without exceptions and allows comments in the JSON. Failure shows only in `error`, which
// is not cleared on success, so callers must pass it in empty.
json readJsonFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    json j = json::parse(ss.str(), nullptr, false, true);
    if (j.is_discarded()) {
        error = file.string() + ": not valid JSON";
        return {};
    }
    return j;
}

// The index maps scene names to files, given relative to the scenes folder.
std::filesystem::path SceneLoader::fileFor(const std::string& sceneName, std::string& error) const {
    auto dir = app_.assetsDir() / "scenes";
    json index = readJsonFile(dir / "index.json", error);
    if (!error.empty()) return {};
    auto it = index.find(sceneName);
    if (it == index.end() || !it->is_string()) {
        error = "no scene named \"" + sceneName + "\"";
        return {};
    }
    return dir / it->get<std::string>();
}

SceneLoadResult SceneLoader::load(const std::string& sceneName) {
    std::string error;
    auto file = fileFor(sceneName, error);
    // A scene found in the index is final: if its file is broken, that error is returned and no
    // bundle is tried.
    if (error.empty()) return loadFile(sceneName, file);
    // Not one of the app's own scenes: perhaps a scene path of a loaded content bundle.
    if (auto sourced = app_.sceneText(sceneName)) {
        json j = json::parse(sourced->text, nullptr, false, true);
        if (j.is_discarded()) return {nullptr, sceneName + ": not valid JSON"};
        // There is no file here, so the scene name stands in for the path in error texts.
        auto result = loadJson(sceneName, j, sceneName);
        if (result.scene) result.scene->sourceHolder_ = std::move(sourced->holder);
        return result;
    }
    // With no bundle scene either, the error from the index lookup is the one reported.
    return {nullptr, error};
}

// A node that includes nothing is used where it stands: copying each node's subtree here
// made building a card cost its depth times its size.
const json& SceneLoader::expandIncludes(const json& j, const std::filesystem::path& dir, Scene& scene,
                                        std::string& error, json& expanded, int depth) {
    // Depth counts the includes followed for one node: a chain of 64 passes and the 65th throws.
    // The result refers either to `j` itself or to `expanded`, so both must outlive its use.
    if (depth > kMaxDepth) throw LoadError("includes nested too deeply");
    if (!j.is_object()) throw LoadError("a node must be a JSON object");
    auto inc = j.find("include");
    if (inc == j.end()) return j;
    if (!inc->is_string()) throw LoadError("\"include\" must name a file");
    auto rel = inc->get<std::string>();
    // Two dots are refused wherever they stand in the name, so "a..b.json" fails too.
    if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/'))
        throw LoadError("include \"" + rel + "\" leaves the scenes folder");
    auto file = app_.assetsDir() / "scenes" / rel;
    json included = readJsonFile(file, error);
    if (!error.empty()) throw LoadError(error);
    if (!included.is_object()) throw LoadError(file.string() + ": expected a node object");
    // The file's templates join the scene's under their own names, and one of the same name
    // replaces the earlier entry.
    if (auto t = included.find("templates"); t != included.end() && t->is_object())
        for (auto& [k, v] : t->items()) scene.templates_[k] = std::make_shared<const json>(v);
    // A file may wrap its node as {"templates": ..., "node": ...} or be the node itself.
    json node = included.contains("node") ? included["node"] : included;
    node.erase("templates");
    // Keys of the including node win over those of the file it includes.
    for (auto& [k, v] : j.items())
        if (k != "include") node[k] = v;
    json inner;
    const json& result = expandIncludes(node, dir, scene, error, inner, depth + 1);
    // If nothing more was included, `result` is the local `node` and must be moved out before it
    // dies; otherwise it is `inner`, filled by the recursive call.
    expanded = &result == &node ? std::move(node) : std::move(inner);
    return expanded;
}

// Returns a node that has no parent or scene yet. Its timed components are therefore listed later,
// when addChild() puts the finished tree under a node of the scene. `where` is the parent's path,
// used for error texts.
std::unique_ptr<Node> SceneLoader::build(Scene& scene, const json& raw, const std::filesystem::path& dir, Pending& p,
                                         const std::string& where, int depth) {
    if (depth > kMaxDepth) throw LoadError(where + ": nodes nested too deeply");
    std::string error;
    json expanded;
    const json& j = expandIncludes(raw, dir, scene, error, expanded, 0);
    auto node = std::make_unique<Node>(str(j, "name"));
    std::string here = where.empty() ? node->name() : where + "/" + node->name();
    // An included file's paths start at its own node; the file's children inherit that.
    Node* outerFileRoot = p.fileRoot;
    // Tests `raw`, since the expanded node no longer has the key. Behaviours and binds below take
    // this node as the base of their paths.
    if (raw.contains("include")) p.fileRoot = node.get();
    node->setActive(flag(j, "active", true));
    if (auto it = j.find("rect"); it != j.end()) readRect(node->rect, *it);

    if (auto it = j.find("image"); it != j.end()) {
        auto& img = node->add<Image>();
        // value() supplies null for a missing key, which color() answers with the component's
        // default.
        img.color = color(it->value("color", json()), img.color);
        img.cornerRadius = num(*it, "radius", 0.f);
        img.preserveAspect = flag(*it, "aspect", false);
        if (auto pic = str(*it, "picture"); !pic.empty()) {
            if (pic.find("..") != std::string::npos) throw LoadError(here + ": picture path leaves the assets folder");
            img.picture = app_.loadPicture(pic);
            // A picture that fails to load only logs a warning and the node stays; a path with
            // ".." ends the load.
            if (!img.picture) spdlog::warn("scene {}: picture {} could not be loaded", scene.name(), pic);
        }
    }
    if (auto it = j.find("text"); it != j.end()) {
        auto& t = node->add<Text>();
        t.text = str(*it, "text");
        t.fontSize = num(*it, "size", t.fontSize);
        t.color = color(it->value("color", json()), t.color);
        t.align = halign(str(*it, "align"));
        t.valign = valign(str(*it, "valign"));
        t.wrap = flag(*it, "wrap", true);
        // A negative line count becomes 0.
        t.maxLines = std::max(0, static_cast<int>(num(*it, "lines", 0)));
        t.bold = flag(*it, "bold", false);
        t.font = str(*it, "font");
    }
    if (auto it = j.find("button"); it != j.end()) {
        auto& b = node->add<Button>();
        b.interactable = flag(*it, "interactable", true);
        std::vector<std::string> taps;
        if (auto oc = it->find("onClick"); oc != it->end()) {
            if (oc->is_string()) taps.push_back(oc->get<std::string>());
            else if (oc->is_array())
                for (auto& s : *oc)
                    if (s.is_string()) taps.push_back(s.get<std::string>());
        }
        // Only the strings are kept now, because the behaviour they name may not be built yet;
        // bindAll() turns them into calls. List entries that are not strings were skipped.
        if (!taps.empty()) p.taps.push_back({&b, std::move(taps), here});
    }
    if (auto it = j.find("input"); it != j.end()) {
        auto& f = node->add<InputField>();
        f.text = str(*it, "text");
        f.placeholder = str(*it, "placeholder");
        f.masked = flag(*it, "masked", false);
        f.contentType = contentType(str(*it, "type"));
        f.characterLimit = num(*it, "limit", 0);
        f.fontSize = num(*it, "size", f.fontSize);
        f.textColor = color(it->value("textColor", json()), f.textColor);
        f.placeholderColor = color(it->value("placeholderColor", json()), f.placeholderColor);
        f.interactable = flag(*it, "interactable", true);
    }
    if (auto it = j.find("scroll"); it != j.end()) {
        auto& s = node->add<ScrollView>();
        s.horizontal = flag(*it, "horizontal", false);
        // Vertical is the opposite of horizontal unless stated: {} scrolls vertically,
        // {"horizontal": true} only sideways, and both directions need both keys.
        s.vertical = flag(*it, "vertical", !s.horizontal);
    }
    if (auto it = j.find("grid"); it != j.end()) {
        auto& g = node->add<GridLayout>();
        g.cellSize = vec2(it->value("cell", json()), g.cellSize);
        g.spacing = vec2(it->value("spacing", json()), g.spacing);
        padding(*it, g.padding);
        g.columns = num(*it, "columns", 0);
        // Top right is the default: a missing or unknown corner also gives it.
        g.startCorner = str(*it, "startCorner") == "topLeft" ? Corner::TopLeft : Corner::TopRight;
        g.fitContent = flag(*it, "fit", true);
    }
    // Both keys add the same component; the key decides the direction.
    for (const char* key : {"vlayout", "hlayout"}) {
        if (auto it = j.find(key); it != j.end()) {
            auto& l = node->add<LinearLayout>();
            l.vertical = std::string(key) == "vlayout";
            l.spacing = num(*it, "spacing", 0.f);
            padding(*it, l.padding);
            l.reverse = flag(*it, "reverse", false);
            l.fitContent = flag(*it, "fit", true);
            l.controlWidth = flag(*it, "controlWidth", false);
        }
    }
    if (auto it = j.find("group"); it != j.end()) {
        auto& g = node->add<OpacityGroup>();
        g.alpha = num(*it, "alpha", 1.f);
        g.interactable = flag(*it, "interactable", true);
        g.blocksTaps = flag(*it, "blocksTaps", true);
    }
    if (auto it = j.find("animator"); it != j.end()) {
        auto& a = node->add<Animator>();
        a.speed = num(*it, "speed", 1.f);
        // The map entry is made on first use, so each tween starts from the defaults of Tween.
        if (auto st = it->find("states"); st != it->end() && st->is_object())
            for (auto& [name, tj] : st->items()) readTween(a.states[name], tj);
    }
    if (auto it = j.find("slider"); it != j.end()) {
        auto& s = node->add<Slider>();
        s.minValue = num(*it, "min", 0.f);
        s.maxValue = num(*it, "max", 1.f);
        s.value = num(*it, "value", 0.f);
        s.interactable = flag(*it, "interactable", true);
    }
    if (auto it = j.find("toggle"); it != j.end()) {
        auto& t = node->add<Toggle>();
        t.isOn = flag(*it, "on", false);
        t.interactable = flag(*it, "interactable", true);
    }
    for (auto& [key, read] : app_.registry().playerReaders())
        if (auto it = j.find(key); it != j.end()) read(*node, *it, app_.settings());
    for (auto& [key, read] : app_.registry().componentReaders())
        if (auto it = j.find(key); it != j.end()) {
            // Adds the node's path and the key to whatever the reader throws, so the message tells
            // which node holds the bad data.
            try {
                read(*node, *it, app_.assetsDir());
            } catch (const std::exception& ex) {
                throw LoadError(here + ": " + key + ": " + ex.what());
            }
        }
    if (auto it = j.find("behaviours"); it != j.end()) {
        if (!it->is_array()) throw LoadError(here + ": \"behaviours\" must be a list");
        for (auto& bj : *it) {
            std::string cls = str(bj, "class");
            // The factory attaches the behaviour to the node at once, but its fields wait for
            // bindAll().
            Behaviour* b = app_.registry().create(cls, *node);
            if (!b) throw LoadError(here + ": unknown behaviour class \"" + cls + "\"");
            // Must be set before bindAll(), which matches binds against it.
            b->className_ = cls;
            // A node's own behaviours are noted before its children are built, and bindAll()
            // registers them in this sequence; that gives the scene's behaviour order.
            p.behaviours.push_back({b, bj.value("fields", json::object()), here + "#" + cls, p.fileRoot});
        }
    }
    if (auto it = j.find("binds"); it != j.end()) {
        if (!it->is_object()) throw LoadError(here + ": \"binds\" must map behaviour classes to their fields");
        for (auto& [cls, fields] : it->items()) {
            if (!fields.is_object()) throw LoadError(here + ": \"binds\" of " + cls + " must be an object");
            // The target class is not looked up here, since its node may come later in the tree.
            p.binds.push_back({cls, fields, here + "#binds:" + cls, p.fileRoot ? p.fileRoot : nullptr});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw LoadError(here + ": \"children\" must be a list");
        // Children share `p`, so they inherit fileRoot and add to the same lists.
        for (auto& cj : *it) node->addChild(build(scene, cj, dir, p, here, depth + 1));
    }
    // Siblings built next belong to the outer file again, so its root is put back.
    p.fileRoot = outerFileRoot;
    return node;
}

// Splits "Shop.buy(3)" into class "Shop", action "buy" and argument "3"; "Shop.buy" leaves the
// argument empty. Only the first dot and the first parenthesis split, so "Shop.buy(1.5)" keeps
// "1.5" whole. A missing class or action, or an unclosed parenthesis, gives false.
static bool parseBinding(const std::string& s, std::string& cls, std::string& action, std::string& arg) {
    auto dot = s.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    cls = s.substr(0, dot);
    std::string rest = s.substr(dot + 1);
    auto paren = rest.find('(');
    if (paren == std::string::npos) {
        action = rest;
        arg.clear();
    } else {
        if (rest.back() != ')') return false;
        action = rest.substr(0, paren);
        // The 2 stands for the two parentheses: "buy(3)" has 6 characters with "(" at 3, so 6 - 3
        // - 2 = 1 is kept.
        arg = rest.substr(paren + 1, rest.size() - paren - 2);
    }
    return !action.empty();
}

// Runs in three passes: check the binds, bind and register the behaviours, then resolve the taps.
// Problems are collected across the passes and reported together. The nodes must already be in the
// scene. `base` is where paths start for entries that come from no included file.
bool SceneLoader::bindAll(Scene& scene, Node& base, Pending& p, std::string& error) {
    std::vector<std::string> problems;
    // Each screen file's "binds" go to the scene's one behaviour of that class.
    for (auto& bind : p.binds) {
        int count = 0;
        // Adds 1 for each match. Only behaviours of this load or template copy count, not those
        // already in the scene.
        for (auto& entry : p.behaviours) count += entry.behaviour->className_ == bind.className;
        if (count != 1)
            problems.push_back(bind.where + ": the scene has " + (count ? "more than one" : "no") + " behaviour " +
                               bind.className);
    }
    for (auto& spec : p.behaviours) {
        // Set before bind() runs, so that the behaviour knows its scene there; registerBehaviour()
        // comes only afterwards.
        spec.behaviour->scene_ = &scene;
        Binder binder(scene, spec.base ? *spec.base : base, *spec.behaviour, spec.fields, spec.where);
        // All sources of fields are added before bind() is called: the behaviour's own first, then
        // the matching binds, each with its own base for paths.
        for (auto& bind : p.binds)
            if (bind.className == spec.behaviour->className_)
                binder.addSource(bind.fields, bind.base ? *bind.base : base, bind.where);
        spec.behaviour->bind(binder);
        binder.finish();
        for (auto& e : binder.errors()) problems.push_back(e);
        for (auto& [name, fn] : binder.actions()) spec.behaviour->actions_[name] = fn;
        // Registered even when binding reported errors; the caller then takes down the scene or
        // the copy, and the behaviour leaves the list with its node.
        scene.registerBehaviour(spec.behaviour);
    }
    // Has to follow the loop above, because behaviourByClass() sees registered behaviours only. In
    // a template copy it also finds those that were in the scene before.
    for (auto& tap : p.taps) {
        for (auto& b : tap.bindings) {
            std::string cls, action, arg;
            if (!parseBinding(b, cls, action, arg)) {
                problems.push_back(tap.where + ": tap binding \"" + b + "\" is not Class.action or Class.action(arg)");
                continue;
            }
            Behaviour* target = scene.behaviourByClass(cls);
            if (!target) {
                problems.push_back(tap.where + ": tap binding \"" + b + "\": no behaviour " + cls + " in the scene");
                continue;
            }
            if (!target->hasAction(action)) {
                problems.push_back(tap.where + ": tap binding \"" + b + "\": " + cls + " has no action " + action);
                continue;
            }
            // Action and argument are captured by value, as the local strings end with this pass
            // of the loop.
            tap.button->boundTaps.push_back([target, action, arg] { target->invoke(action, arg); });
        }
    }
    if (problems.empty()) return true;
    error.clear();
    // Joins the texts with "; ", without one before the first.
    for (auto& e : problems) error += (error.empty() ? "" : "; ") + e;
    return false;
}

SceneLoadResult SceneLoader::loadFile(const std::string& sceneName, const std::filesystem::path& file) {
    std::string error;
    json j = readJsonFile(file, error);
    if (!error.empty()) return {nullptr, error};
    return loadJson(sceneName, j, file);
}

SceneLoadResult SceneLoader::loadJson(const std::string& sceneName, const json& j, const std::filesystem::path& file) {
    std::string error;
    if (!j.is_object() || !j.contains("root")) return {nullptr, file.string() + ": expected {\"root\": …}"};
    auto scene = std::make_unique<Scene>(sceneName, app_);
    scene->sourceFile_ = file.string();
    // The scene's own templates are stored before build() runs, so an included file that uses the
    // same name replaces them.
    if (auto t = j.find("templates"); t != j.end() && t->is_object())
        for (auto& [k, v] : t->items()) scene->templates_[k] = std::make_shared<const json>(v);
    Pending pending;
    // Catches more than LoadError: JSON type errors and stoi failures from the readers above also
    // end up as an error text.
    try {
        // "root" is the top node, or a list of top nodes.
        const json& top = j["root"];
        if (top.is_array())
            for (auto& n : top) scene->root_->addChild(build(*scene, n, file.parent_path(), pending, "", 0));
        else
            scene->root_->addChild(build(*scene, top, file.parent_path(), pending, "", 0));
    } catch (const std::exception& ex) {
        return {nullptr, file.string() + ": " + ex.what()};
    }
    // On failure the scene is destroyed on return, so onDestroy() may run on behaviours that were
    // never awoken.
    if (!bindAll(*scene, *scene->root_, pending, error)) return {nullptr, file.string() + ": " + error};
    return {std::move(scene), {}};
}

// Builds outside the tree first, so a throw leaves `parent` untouched. After that the copy is
// placed, bound and awoken, in that order. Null means failure, with the reason in `error`.
Node* SceneLoader::instantiate(Scene& scene, const json& nodeJson, Node& parent, int at, std::string& error) {
    Pending pending;
    std::unique_ptr<Node> node;
    try {
        node = build(scene, nodeJson, app_.assetsDir() / "scenes", pending, "", 0);
    } catch (const std::exception& ex) {
        error = ex.what();
        return nullptr;
    }
    Node& placed = parent.addChild(std::move(node), at);
    if (!bindAll(scene, placed, pending, error)) {
        // The copy leaves the tree at once and its behaviours hear onDestroy() without having been
        // awoken; the memory goes with the graveyard.
        parent.destroyChild(placed);
        return nullptr;
    }
    awakeAll(placed);
    return &placed;
}

// Awakes a node before its children and skips subtrees that are not shown. Those keep awoken_
// false, so a later call can still awake them. As each child asks shown() again, a node that hides
// itself in awake() keeps its children asleep.
void SceneLoader::awakeAll(Node& root) {
    if (!root.shown()) return;
    // Copy: awake may add components to its own node.
    std::vector<Behaviour*> behaviours;
    for (auto& c : root.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    for (Behaviour* b : behaviours)
        if (!b->awoken_) {
            // Set before the call, so that an awake() which leads back here does not run twice.
            b->awoken_ = true;
            b->awake();
        }
    // Copy: awake may add children.
    std::vector<Node*> kids;
    for (auto& c : root.children()) kids.push_back(c.get());
    for (Node* k : kids) awakeAll(*k);
}

}  // namespace platform
