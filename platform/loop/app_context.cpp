#include "platform/loop/app_context.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/ui.h"

namespace platform {

AppContext::AppContext(Services services, const BehaviourRegistry& registry, std::filesystem::path assetsDir)
    : services_(services),
      registry_(registry),
      assetsDir_(std::move(assetsDir)),
      scheduler_(services.http, clocks_),
      scenes_(*this) {}

AppContext::~AppContext() {
    scenes_.close();
    scheduler_.stopAll();
    services_.prefs.flush();
}

std::size_t AppContext::addFrameHook(std::function<void()> hook) {
    frameHooks_.emplace_back(nextHookId_, std::move(hook));
    return nextHookId_++;
}

void AppContext::removeFrameHook(std::size_t id) {
    std::erase_if(frameHooks_, [id](const auto& h) { return h.first == id; });
}

void AppContext::advanceTimed(Scene& scene) {
    // A snapshot, checked again before each step: a video's end may rebuild the tree.
    std::vector<Component*> list = scene.timed();
    for (Component* c : list) {
        if (!scene.isTimed(c) || !c->node().shown()) continue;
        if (auto* a = dynamic_cast<Animator*>(c)) {
            if (a->isPlaying()) a->advance(static_cast<float>(time_.deltaTime));
        } else if (auto* v = dynamic_cast<VideoPlayer*>(c)) {
            v->advance(time_.unscaledDeltaTime);
        }
    }
}

void AppContext::runBehaviours(Scene& scene) {
    // A snapshot, checked again before each call: an update may destroy other behaviours.
    std::vector<Behaviour*> list = scene.behaviours();
    const std::uint64_t version = scene.behaviourVersion();
    auto alive = [&](Behaviour* b) {
        if (scene.behaviourVersion() == version) return true;  // nothing joined or left
        const auto& now = scene.behaviours();
        return std::find(now.begin(), now.end(), b) != now.end();
    };
    for (Behaviour* b : list) {
        if (!alive(b) || b->destroyed_ || !b->node().shown()) continue;
        if (!b->awoken_) {
            b->awoken_ = true;
            b->awake();
        }
        if (!alive(b)) continue;
        if (!b->started_) {
            b->started_ = true;
            b->start();
            if (!alive(b)) continue;
        }
        b->update();
        if (scenes_.current() != &scene) return;
    }
}

void AppContext::frame() {
    // Clocks.
    double now = services_.clock.now();
    double realDelta = lastReal_ < 0 ? 0 : std::max(0.0, now - lastReal_);
    lastReal_ = now;
    time_.unscaledDeltaTime = realDelta;
    time_.deltaTime = std::min(realDelta, time_.maxDelta) * time_.timeScale;
    time_.realTime += realDelta;
    time_.time += time_.deltaTime;
    ++time_.frameCount;
    clocks_.real = time_.realTime;
    clocks_.scaled = time_.time;
    scheduler_.beginFrame();

    // 1. Events: input, then finished transfers.
    auto pointers = std::move(pendingPointers_);
    auto keys = std::move(pendingKeys_);
    pendingPointers_.clear();
    pendingKeys_.clear();
    input_.backPressed = std::any_of(keys.begin(), keys.end(), [](auto& k) { return k.kind == KeyEvent::Kind::Back; });
    input_.pointers = pointers;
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
    for (auto& h : frameHooks_) hookIds.push_back(h.first);
    for (auto id : hookIds)
        for (auto& h : frameHooks_)
            if (h.first == id) {
                auto fn = h.second;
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
    pictures_.collect([this](TaskId id) { scheduler_.resumeExternal(id); });

    // 4. End of frame, then draw.
    scheduler_.resumeEndOfFrame();
    scene = scenes_.current();
    if (scene && renderHook_) renderHook_(*scene);

    // 5. Persist this frame's writes, then switch scenes if asked.
    services_.prefs.flush();
    scenes_.applyPending();
}

}  // namespace platform
