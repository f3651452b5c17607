#include "core/picture_batch.h"

#include "core/picture_download.h"
#include "platform/loop/app_context.h"
#include "platform/loop/scheduler.h"
#include "platform/scene/behaviour.h"

namespace shop {

struct PictureBatch::State {
    struct Slot {
        bool done = false;
        platform::PicturePtr picture;
        std::uint64_t event = 0;  // set while the list's task waits for this picture
    };
    explicit State(platform::Scheduler& s) : scheduler(s) {}
    platform::Scheduler& scheduler;
    std::vector<Slot> slots;
};

PictureBatch::PictureBatch(platform::Behaviour& owner, std::string name)
    : owner_(owner), name_(std::move(name)), state_(std::make_shared<State>(owner.app().scheduler())) {}

PictureBatch::~PictureBatch() {
    // Through the scheduler, not the behaviour: this runs when the list's task is
    // destroyed, which may be while its behaviour is being torn down.
    for (platform::TaskHandle h : tasks_) state_->scheduler.stop(h);
}

std::size_t PictureBatch::size() const { return state_->slots.size(); }

void PictureBatch::add(const std::string& url, platform::pictures::Size shown) {
    const std::size_t k = state_->slots.size();
    state_->slots.emplace_back();
    if (url.empty()) {
        state_->slots[k].done = true;
        return;
    }
    tasks_.push_back(owner_.startTask(name_, download(owner_.app(), state_, k, url, shown)));
}

platform::Task PictureBatch::download(platform::AppContext& app, std::shared_ptr<State> state, std::size_t k,
                                      std::string url, platform::pictures::Size shown) {
    platform::PicturePtr picture;
    if (picturesDownloadOffLoop(app))
        picture = co_await pictureFrom(app, url, shown);
    else
        picture = co_await pictureFrom(app, co_await platform::fetch(pictureRequest(url)), url, shown);
    State::Slot& slot = state->slots[k];
    slot.picture = std::move(picture);
    slot.done = true;
    // The list's task goes on at once if it is waiting for this one; nothing here is
    // touched after that, since it may end the batch.
    if (const std::uint64_t event = std::exchange(slot.event, 0)) state->scheduler.signal(event);
}

bool PictureBatch::Take::await_ready() const noexcept {
    return k_ >= state_->slots.size() || state_->slots[k_].done;
}

bool PictureBatch::Take::await_suspend(platform::Task::Handle h) {
    State::Slot& slot = state_->slots[k_];
    slot.event = state_->scheduler.newEvent();
    return platform::event(slot.event).await_suspend(h);
}

platform::PicturePtr PictureBatch::Take::await_resume() {
    if (k_ >= state_->slots.size()) return nullptr;
    return std::move(state_->slots[k_].picture);
}

}  // namespace shop
