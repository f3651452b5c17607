#include "platform/loop/app_context.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/scene/behaviour.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/ui.h"

namespace platform {

AppContext::AppContext(Services services, const BehaviourRegistry& registry, std::filesystem::path assetsDir)
    : services_(services),
      registry_(registry),
      assetsDir_(std::move(assetsDir)),
      scheduler_(services.http, clocks_),
      scenes_(*this) {
    // A finished decode wakes a sleeping loop; its picture goes to its task between frames.
    pictures_.setWakeup([this] { wakeup_.notify(); });
    // Picture files then come over the decoder's own connections, off the loop's thread.
    pictures_.setDownloads(services_.http.siblings());
    // And are kept in the cache folder, so the next start shows them without downloading.
    if (const std::string cache = services_.settings.get("cacheDir"); !cache.empty())
        pictures_.setCache(std::filesystem::path(cache) / "pictures",
                           static_cast<std::uint64_t>(services_.settings.getNumber("pictureCacheBytes", 64u << 20)));
    addWakeHandler([this] { pictures_.collect([this](std::uint64_t event) { scheduler_.signal(event); }); });
}

AppContext::~AppContext() {
    pictures_.stop();  // no worker may wake the loop while it is taken down
    scenes_.close();
    scheduler_.stopAll();
    services_.prefs.flush();
}

std::size_t AppContext::addFrameHook(std::function<void()> hook, std::function<double()> due) {
    frameHooks_.push_back({nextHookId_, std::move(hook), std::move(due)});
    return nextHookId_++;
}

void AppContext::removeFrameHook(std::size_t id) {
    std::erase_if(frameHooks_, [id](const auto& h) { return h.id == id; });
}

// Nothing is freed before the end of the frame, so the scene's lists only grow while these
// walk them: those that join run from the next frame, those destroyed are skipped.
void AppContext::advanceTimed(Scene& scene) {
    const std::vector<Component*>& list = scene.timed();
    for (std::size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (c->node().retired() || !c->node().shown()) continue;
        c->advanceFrame({time_.deltaTime, time_.unscaledDeltaTime});
    }
}

void AppContext::runBehaviours(Scene& scene) {
    const std::vector<Behaviour*>& list = scene.behaviours();
    for (std::size_t i = 0, n = list.size(); i < n; ++i) {
        Behaviour* b = list[i];
        if (b->destroyed_ || !b->node().shown()) continue;
        if (!b->awoken_) {
            b->awoken_ = true;
            b->awake();
            if (b->destroyed_) continue;
        }
        if (!b->started_) {
            b->started_ = true;
            b->start();
            if (b->destroyed_) continue;
        }
        b->update();
        if (scenes_.current() != &scene) return;
    }
}

void AppContext::frame() {
    // Clocks. Time the loop slept through with nothing due passes on both clocks as it
    // would have in empty frames; deltaTime covers only this frame's own span.
    double now = services_.clock.now();
    double realDelta = lastReal_ < 0 ? 0 : std::max(0.0, now - lastReal_);
    double idle = idleFrom_ < 0 ? 0 : std::clamp(now - std::max(idleFrom_, lastReal_), 0.0, realDelta);
    idleFrom_ = -1;
    lastReal_ = now;
    time_.unscaledDeltaTime = realDelta - idle;
    time_.deltaTime = std::min(realDelta - idle, time_.maxDelta) * time_.timeScale;
    time_.realTime += realDelta;
    time_.time += time_.deltaTime + idle * time_.timeScale;
    ++time_.frameCount;
    clocks_.real = time_.realTime;
    clocks_.scaled = time_.time;
    scheduler_.beginFrame();
    frameRequested_ = false;
    steppedBetweenFrames_ = false;
    const std::uint64_t stepsBefore = scheduler_.steps();
    const Scene* sceneBefore = scenes_.current();
    const std::uint64_t revisionBefore = sceneBefore ? sceneBefore->revision() : 0;

    // 1. Events: input, then finished transfers.
    auto pointers = std::move(pendingPointers_);
    auto keys = std::move(pendingKeys_);
    pendingPointers_.clear();
    pendingKeys_.clear();
    input_.backPressed = std::any_of(keys.begin(), keys.end(), [](auto& k) { return k.kind == KeyEvent::Kind::Back; });
    input_.pointers = pointers;
    input_.keys = keys;
    for (auto& p : pointers) {
        if (p.finger < 0 || p.finger > 1) continue;
        if (p.kind == PointerEvent::Kind::Down) input_.touchCount = std::min(2, input_.touchCount + 1);
        if (p.kind == PointerEvent::Kind::Up) input_.touchCount = std::max(0, input_.touchCount - 1);
        input_.touchPosition[p.finger] = p.position;
    }
    Scene* scene = scenes_.current();
    if (scene && router_ && (!pointers.empty() || !keys.empty())) router_(*scene, pointers, keys);
    services_.http.poll();
    auto finished = services_.http.takeFinished();
    // A hook may remove itself or others; walk a copy of the ids.
    std::vector<std::size_t> hookIds;
    for (auto& h : frameHooks_) hookIds.push_back(h.id);
    for (auto id : hookIds)
        for (auto& h : frameHooks_)
            if (h.id == id) {
                auto fn = h.run;
                fn();
                break;
            }

    // 2. Behaviours, animators and players.
    scene = scenes_.current();
    if (scene) {
        runBehaviours(*scene);
        advanceTimed(*scene);
    }

    // 3. Tasks: due timers and next-frame waits, then transfers in completion order, then
    //    decoded pictures.
    scheduler_.resumeTimersAndFrames();
    scheduler_.resumeTransfers(std::move(finished));
    pictures_.collect([this](std::uint64_t event) { scheduler_.signal(event); });

    // 4. End of frame, then draw.
    scheduler_.resumeEndOfFrame();
    scene = scenes_.current();
    if (scene && renderHook_) renderHook_(*scene);

    // 5. Persist this frame's writes, free what was destroyed, then switch scenes if asked.
    services_.prefs.flush();
    if (Scene* s = scenes_.current()) s->freeDestroyed();
    scenes_.applyPending();

    // A frame that changed something is followed by one more, so behaviours that react
    // to state in update() see what this one did; then the loop may sleep.
    scene = scenes_.current();
    lastFrameBusy_ = !pointers.empty() || !keys.empty() || scheduler_.steps() != stepsBefore ||
                     scene != sceneBefore || (scene && scene->revision() != revisionBefore);
    drawnScene_ = scene;
    drawnRevision_ = scene ? scene->revision() : 0;
}

void AppContext::runWakeHandlers() {
    if (!wakeup_.drain()) return;
    const std::uint64_t before = scheduler_.steps();
    for (std::size_t i = 0; i < wakeHandlers_.size(); ++i) wakeHandlers_[i]();
    steppedBetweenFrames_ = steppedBetweenFrames_ || scheduler_.steps() != before;
    endOfStep();
}

// What the end of a frame does after its steps, for steps run between frames: destroyed
// nodes are freed and a scene switch they asked for happens now, as it would have at the
// end of the frame they would otherwise have run in.
void AppContext::endOfStep() {
    if (Scene* s = scenes_.current()) s->freeDestroyed();
    scenes_.applyPending();
}

bool AppContext::serviceTransfers() {
    const std::uint64_t before = scheduler_.steps();
    services_.http.poll();
    auto finished = services_.http.takeFinished();
    if (!finished.empty()) scheduler_.resumeTransfers(std::move(finished));
    endOfStep();
    const bool stepped = scheduler_.steps() != before;
    steppedBetweenFrames_ = steppedBetweenFrames_ || stepped;
    return stepped;
}

bool AppContext::anythingPlaying(Scene& scene) const {
    for (Component* c : scene.timed()) {
        if (c->node().shown() && c->moving()) return true;
    }
    return false;
}

bool AppContext::frameWanted() {
    if (frameRequested_ || lastFrameBusy_ || steppedBetweenFrames_ || quit_) return true;
    if (!pendingPointers_.empty() || !pendingKeys_.empty() || scenes_.switchPending()) return true;
    Scene* scene = scenes_.current();
    if (scene != drawnScene_ || (scene && scene->revision() != drawnRevision_)) return true;
    if (const Scheduler::Due due = scheduler_.nextDue(); due.frameWaiters || secondsUntil(due) <= 0) return true;
    // A hook that cannot say when it is due wants every frame.
    for (const auto& h : frameHooks_)
        if (!h.due) return true;
    return scene && anythingPlaying(*scene);
}

double AppContext::secondsUntilDue() { return secondsUntil(scheduler_.nextDue()); }

double AppContext::secondsUntil(const Scheduler::Due& due) {
    // Measured from the last frame's clocks, as the scheduler compares them.
    const double sinceFrame = lastReal_ < 0 ? 0 : services_.clock.now() - lastReal_;
    double wait = due.real - clocks_.real;
    if (time_.timeScale > 0) wait = std::min(wait, (due.scaled - clocks_.scaled) / time_.timeScale);
    wait -= sinceFrame;
    const double now = time_.realTime + sinceFrame;
    for (const auto& h : frameHooks_)
        if (h.due) wait = std::min(wait, h.due() - now);
    return std::max(0.0, wait);
}

void AppContext::beginIdle() {
    if (idleFrom_ < 0) idleFrom_ = services_.clock.now();
}

}  // namespace platform
