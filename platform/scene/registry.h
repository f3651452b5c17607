#pragma once
// Behaviour classes by name, so scene files can name them. The app fills one registry
// at start; nothing is registered through statics.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/scene/node.h"

namespace platform {

class Behaviour;

class BehaviourRegistry {
public:
    using Factory = std::function<Behaviour&(Node&)>;
    template <class T>
    void add(const std::string& className) {
        factories_[className] = [](Node& n) -> Behaviour& { return n.add<T>(); };
    }
    void add(const std::string& className, Factory f) { factories_[className] = std::move(f); }
    bool has(const std::string& className) const { return factories_.count(className) != 0; }
    // Adds the behaviour to the node; null when the class is unknown.
    Behaviour* create(const std::string& className, Node& node) const {
        auto it = factories_.find(className);
        return it == factories_.end() ? nullptr : &it->second(node);
    }

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace platform
