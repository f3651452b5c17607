#include "platform/scene/binder.h"

#include <algorithm>

#include "platform/scene/behaviour.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform {

// where_ names the place in errors about a field that no source has, while errors about a value
// that was found use the label of its own source. It is copied before the body moves the parameter
// away.
Binder::Binder(Scene& scene, Node& base, Behaviour& owner, const nlohmann::json& fields, std::string where)
    : scene_(scene), owner_(owner), where_(where) {
    sources_.push_back({&fields, &base, std::move(where)});
}

void Binder::addSource(const nlohmann::json& fields, Node& base, std::string where) {
    sources_.push_back({&fields, &base, std::move(where)});
}

// Looks through the sources in the order they were added. A name in two of them is an error, but
// the first still supplies the value, and the search ends there. A key whose value is null counts
// as present, so it can clash too.
const Binder::Source* Binder::given(const std::string& name) {
    const Source* found = nullptr;
    for (auto& s : sources_) {
        if (!s.fields->is_object() || !s.fields->contains(name)) continue;
        if (found) {
            errors_.push_back(s.where + "." + name + ": already bound in " + found->where);
            return found;
        }
        found = &s;
    }
    return found;
}

// A leading slash starts from the scene's root, otherwise from the source's base node: "/" is the
// root itself, "/a/b" looks up "a/b" under the root, and an empty path is the base.
Node* Binder::find(const Source& s, const std::string& path) const {
    if (!path.empty() && path[0] == '/') {
        Node& root = scene_.root();
        return path.size() == 1 ? &root : root.find(std::string_view(path).substr(1));
    }
    return path.empty() ? s.base : s.base->find(path);
}

// A missing key and an explicit null both mean unbound, which is an error only for a required
// field. A value that isn't a string, or a path that leads nowhere, is an error even for an
// optional one.
Node* Binder::resolve(const std::string& name, Need need) {
    declared_.push_back(name);
    const Source* s = given(name);
    const nlohmann::json* value = s ? &(*s->fields)[name] : nullptr;
    if (!value || value->is_null()) {
        if (need == Required && !s) errors_.push_back(where_ + "." + name + ": not bound in the scene file");
        else if (need == Required) errors_.push_back(s->where + "." + name + ": not bound in the scene file");
        return nullptr;
    }
    if (!value->is_string()) {
        errors_.push_back(s->where + "." + name + ": expected a node path");
        return nullptr;
    }
    std::string path = value->get<std::string>();
    Node* n = find(*s, path);
    if (!n) {
        errors_.push_back(s->where + "." + name + ": no node at \"" + path + "\"");
        return nullptr;
    }
    // Only a path that resolved is recorded, which is what Behaviour::fieldNode() searches. Node
    // lists don't pass through here, so they aren't found by it.
    owner_.boundNodes_.emplace_back(name, n);
    return n;
}

void Binder::missing(const std::string& name, const Node& n, const char* what) {
    errors_.push_back(where_ + "." + name + ": node \"" + n.path() + "\" has no " + what);
}

void Binder::field(const std::string& name, Node*& out, Need need) { out = resolve(name, need); }

// An empty list satisfies a required field, but null doesn't count as unbound here: it is reported
// as not being a list.
void Binder::field(const std::string& name, std::vector<Node*>& out, Need need) {
    declared_.push_back(name);
    out.clear();
    const Source* s = given(name);
    if (!s) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not bound in the scene file");
        return;
    }
    const nlohmann::json& list = (*s->fields)[name];
    if (!list.is_array()) {
        errors_.push_back(s->where + "." + name + ": expected a list of node paths");
        return;
    }
    for (auto& p : list) {
        Node* n = p.is_string() ? find(*s, p.get<std::string>()) : nullptr;
        // A bad entry is reported and skipped, so later nodes move up: with "a", "b", "c" and no
        // node at "b", the result has two nodes and "c" is at index 1. An entry that isn't a
        // string is shown as raw JSON, since reading it as a string would throw.
        if (!n) {
            errors_.push_back(s->where + "." + name + ": no node at \"" + (p.is_string() ? p.get<std::string>() : p.dump()) + "\"");
            continue;
        }
        out.push_back(n);
    }
}

// A plain value of the kind `fits` accepts, or the error `kind` names.
template <class T, class Fits>
void Binder::plainValue(const std::string& name, T& out, Need need, Fits fits, const char* kind) {
    // `out` is written only when the value fits, so whatever the caller put there beforehand
    // serves as the default. Null fits none of the kinds used below and is reported.
    declared_.push_back(name);
    const Source* s = given(name);
    if (!s) {
        if (need == Required) errors_.push_back(where_ + "." + name + ": not set in the scene file");
        return;
    }
    const nlohmann::json& v = (*s->fields)[name];
    if (fits(v)) out = v.get<T>();
    else errors_.push_back(s->where + "." + name + ": expected " + kind);
}

void Binder::value(const std::string& name, std::string& out, Need need) {
    plainValue(name, out, need, [](const nlohmann::json& v) { return v.is_string(); }, "a text");
}

void Binder::value(const std::string& name, float& out, Need need) {
    // Starts from the current value, so an absent or unfit field leaves the default in place.
    double wide = out;
    plainValue(name, wide, need, [](const nlohmann::json& v) { return v.is_number(); }, "a number");
    // Clamped: converting a double outside float's range is undefined.
    out = static_cast<float>(std::clamp(wide, -3.0e38, 3.0e38));
}

void Binder::value(const std::string& name, int& out, Need need) {
    // A number written with a decimal point, such as 3.0, is parsed as floating point and refused
    // here.
    plainValue(name, out, need, [](const nlohmann::json& v) { return v.is_number_integer(); }, "a whole number");
}

void Binder::value(const std::string& name, bool& out, Need need) {
    plainValue(name, out, need, [](const nlohmann::json& v) { return v.is_boolean(); }, "true or false");
}

void Binder::value(const std::string& name, std::vector<std::string>& out, Need need) {
    // One entry that isn't a text refuses the whole list, unlike a list of nodes, which keeps its
    // good entries. An empty list is accepted.
    plainValue(name, out, need, [](const nlohmann::json& v) {
        return v.is_array() && std::all_of(v.begin(), v.end(), [](const nlohmann::json& e) { return e.is_string(); });
    }, "a list of texts");
}

void Binder::action(const std::string& name, std::function<void()> fn) {
    // Wrapped to ignore the argument, so both kinds of action share one map and one call form.
    // Declaring a name again replaces the earlier action.
    actions_[name] = [fn = std::move(fn)](const std::string&) { fn(); };
}

void Binder::action(const std::string& name, Action fn) { actions_[name] = std::move(fn); }

// Catches misspelt keys: a key that no field or value declaration asked for is reported under its
// source's label. Action names aren't in declared_, so they don't count as declared here.
void Binder::finish() {
    for (auto& s : sources_) {
        if (!s.fields->is_object()) continue;
        for (auto& [k, v] : s.fields->items())
            if (std::find(declared_.begin(), declared_.end(), k) == declared_.end())
                errors_.push_back(s.where + "." + k + ": no such field");
    }
}

}  // namespace platform
