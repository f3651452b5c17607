#pragma once
// A list of listeners for one kind of notice. Listeners are told in the order they
// subscribed; one may leave while the notice is being told.
#include <functional>
#include <map>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    int add(Listener l) {
        int id = next_++;
        listeners_.emplace(id, std::move(l));
        return id;
    }
    void remove(int id) { listeners_.erase(id); }
    std::size_t size() const { return listeners_.size(); }
    void fire(Args... args) {
        std::vector<int> ids;
        for (auto& [id, l] : listeners_) ids.push_back(id);
        for (int id : ids)
            if (auto it = listeners_.find(id); it != listeners_.end()) {
                Listener l = it->second;
                l(args...);
            }
    }

private:
    int next_ = 1;
    std::map<int, Listener> listeners_;
};

}  // namespace platform
