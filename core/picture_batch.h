#pragma once
// The pictures of one list, downloaded and decoded side by side: every picture gets its
// own small task the moment it is added (the transport bounds how many run per host), and
// the list's task takes them back in list order, so a card still gets the picture of its
// own record while the downloads overlap.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/task.h"
#include "platform/pictures/decode.h"
#include "platform/pictures/picture.h"

namespace platform {
class AppContext;
class Behaviour;
}  // namespace platform

namespace shop {

class PictureBatch {
    struct State;

public:
    // The downloads run as tasks of `owner` named `name`; destroying the batch (its list's
    // task ended or was stopped) stops those still under way.
    PictureBatch(platform::Behaviour& owner, std::string name);
    ~PictureBatch();
    PictureBatch(const PictureBatch&) = delete;
    PictureBatch& operator=(const PictureBatch&) = delete;

    // Starts picture number size(): its download at once, its decode as soon as it is in.
    // An empty url gives no picture.
    void add(const std::string& url, platform::pictures::Size shown);
    std::size_t size() const;

    // co_await batch.take(k): picture k once it is decoded (at once when it already is),
    // null when it failed. Each picture is taken once.
    class Take {
    public:
        Take(std::shared_ptr<State> state, std::size_t k) : state_(std::move(state)), k_(k) {}
        bool await_ready() const noexcept;
        bool await_suspend(platform::Task::Handle h);
        platform::PicturePtr await_resume();

    private:
        std::shared_ptr<State> state_;
        std::size_t k_;
    };
    Take take(std::size_t k) { return Take(state_, k); }

private:
    static platform::Task download(platform::AppContext& app, std::shared_ptr<State> state, std::size_t k,
                                   std::string url, platform::pictures::Size shown);

    platform::Behaviour& owner_;
    std::string name_;
    std::shared_ptr<State> state_;
    std::vector<platform::TaskHandle> tasks_;
};

}  // namespace shop
