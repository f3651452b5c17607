#pragma once
// Values that live for the whole run of the app, across scene switches: one object of
// each type, made on first use. Owned by the app, so two apps in one process never share.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace platform {

class AppState {
public:
    template <class T>
    T& get() {
        auto& slot = slots_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<Holder<T>>();
        return static_cast<Holder<T>*>(slot.get())->value;
    }

private:
    struct Base {
        virtual ~Base() = default;
    };
    template <class T>
    struct Holder : Base {
        T value{};
    };
    std::unordered_map<std::type_index, std::shared_ptr<Base>> slots_;
};

}  // namespace platform
