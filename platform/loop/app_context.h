#pragma once
// The running app: its services, its clocks, its tasks, the current scene and the frame
// loop that drives them. There is no global state; tests may run several side by side.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/loop/app_state.h"
#include "platform/loop/clock.h"
#include "platform/loop/input.h"
#include "platform/loop/loop_wakeup.h"
#include "platform/loop/scheduler.h"
#include "platform/net/transport.h"
#include "platform/pictures/decoder.h"
#include "platform/pictures/picture.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/pref_store.h"
#include "platform/util/settings.h"

namespace platform {

struct Services {
    PrefStore& prefs;
    HttpTransport& http;
    Reachability& network;
    Settings& settings;
    Clock& clock;
};

class AppContext {
public:
    AppContext(Services services, const BehaviourRegistry& registry, std::filesystem::path assetsDir);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    PrefStore& prefs() { return services_.prefs; }
    HttpTransport& http() { return services_.http; }
    Reachability& network() { return services_.network; }
    Settings& settings() { return services_.settings; }
    const BehaviourRegistry& registry() const { return registry_; }
    const std::filesystem::path& assetsDir() const { return assetsDir_; }

    FrameTime& time() { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    // Downloaded pictures are decoded here, off the frame, under the app's one budget.
    pictures::PictureDecoder& pictures() { return pictures_; }
    SceneManager& scenes() { return scenes_; }
    AppState& state() { return state_; }
    const InputState& input() const { return input_; }
    Scene* scene() { return scenes_.current(); }

    // Input for the next frame.
    void pushPointer(PointerEvent e) { pendingPointers_.push_back(e); }
    void pushKey(KeyEvent e) { pendingKeys_.push_back(std::move(e)); }
    void pressBack() { pushKey({KeyEvent::Kind::Back, {}}); }

    // Hit testing and keyboard focus live with the renderer; the app plugs them in here.
    using InputRouter = std::function<void(Scene&, const std::vector<PointerEvent>&, const std::vector<KeyEvent>&)>;
    void setInputRouter(InputRouter r) { router_ = std::move(r); }
    // Called after end-of-frame waiters, to draw the frame.
    void setRenderHook(std::function<void(Scene&)> h) { renderHook_ = std::move(h); }
    // Pictures named in scene files: "icon:NAME" for a built-in icon, otherwise a PNG file
    // of the assets folder. The renderer supplies the loader.
    using PictureLoader = std::function<PicturePtr(const std::string& spec)>;
    void setPictureLoader(PictureLoader l) { pictureLoader_ = std::move(l); }
    PicturePtr loadPicture(const std::string& spec) {
        if (!pictureLoader_) return nullptr;
        return pictureLoader_(spec.rfind("icon:", 0) == 0 ? spec : (assetsDir_ / spec).string());
    }

    // Scenes that are not in the assets' index (those of loaded content bundles): the
    // source gives a scene file's text for a name, or nothing, and what holds the files
    // the scene names; the scene keeps that holder for as long as it is shown.
    struct SourcedScene {
        std::string text;
        std::shared_ptr<const void> holder;
    };
    using SceneSource = std::function<std::optional<SourcedScene>(const std::string& name)>;
    void setSceneSource(SceneSource s) { sceneSource_ = std::move(s); }
    std::optional<SourcedScene> sceneText(const std::string& name) const {
        return sceneSource_ ? sceneSource_(name) : std::nullopt;
    }
    // App-wide services that move with time (a simulated device, say) get a call at the
    // start of every frame, on the main thread, before behaviours run. `due` says when the
    // hook next needs a frame, as time().realTime (infinity: not until something else
    // happens); without it the hook keeps a frame coming every 1/60 s.
    std::size_t addFrameHook(std::function<void()> hook, std::function<double()> due = {});
    void removeFrameHook(std::size_t id);

    // One frame: events, behaviours, tasks, end of frame, render, scene switch.
    void frame();

    // --- between frames (the run loop, platform/loop/frame_loop.h) ---

    // Wakes the loop from any thread. Services that finish work off the main thread
    // notify it and pick their results up in a wake handler.
    LoopWakeup& wakeup() { return wakeup_; }
    // Runs on the main thread, between frames, after the wakeup was notified. A task that
    // waits for the worker awaits event(id) and the handler signals the id.
    void addWakeHandler(std::function<void()> handler) { wakeHandlers_.push_back(std::move(handler)); }
    void runWakeHandlers();
    // Collects finished transfers and resumes their tasks now, one completion step at a
    // time, without waiting for the next frame. True when a task step ran.
    bool serviceTransfers();
    // Asks for the next frame although nothing else is due (a countdown that moves each
    // frame, a poll of the network); call it from update() each frame it is needed.
    void requestFrame() { frameRequested_ = true; }
    // Whether the next frame has work: input, a scene switch, a change since the last
    // frame or one the last frame made, a task waiting for a frame, something playing.
    bool frameWanted();
    // Real seconds from now until the earliest timer of a task is due (infinity: none).
    double secondsUntilDue();
    // The loop goes to sleep with nothing due: the time until the next frame counts as
    // frames in which nothing happened (timers advance by it, deltaTime does not).
    void beginIdle();

    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

private:
    // The same, from the scheduler's answer already in hand.
    double secondsUntil(const Scheduler::Due& due);
    void runBehaviours(Scene& scene);
    void advanceTimed(Scene& scene);
    bool anythingPlaying(Scene& scene) const;
    void endOfStep();

    Services services_;
    const BehaviourRegistry& registry_;
    std::filesystem::path assetsDir_;
    FrameTime time_;
    Scheduler::Clocks clocks_;
    double lastReal_ = -1;
    pictures::PictureDecoder pictures_;  // before the scheduler: stopped tasks cancel their jobs here
    Scheduler scheduler_;
    AppState state_;
    SceneManager scenes_;
    InputState input_;
    std::vector<PointerEvent> pendingPointers_;
    std::vector<KeyEvent> pendingKeys_;
    InputRouter router_;
    std::function<void(Scene&)> renderHook_;
    PictureLoader pictureLoader_;
    SceneSource sceneSource_;
    struct FrameHook {
        std::size_t id;
        std::function<void()> run;
        std::function<double()> due;
    };
    std::vector<FrameHook> frameHooks_;
    std::size_t nextHookId_ = 1;
    bool quit_ = false;

    LoopWakeup wakeup_;
    std::vector<std::function<void()>> wakeHandlers_;
    bool frameRequested_ = true;  // the first frame is always wanted
    bool lastFrameBusy_ = false;
    bool steppedBetweenFrames_ = false;
    std::uint64_t drawnRevision_ = 0;
    const Scene* drawnScene_ = nullptr;
    double idleFrom_ = -1;
};

}  // namespace platform
