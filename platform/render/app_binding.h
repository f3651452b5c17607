#pragma once
// Plugs input routing and drawing into the app's frame loop.
#include <functional>

#include "platform/render/input_router.h"
#include "platform/render/renderer.h"

namespace platform {
class AppContext;
class Scene;
}

namespace platform::render {

// Lets scene files load PNG pictures from the assets folder. Call before the first scene
// loads; attachToApp does it too.
void installPictureLoader(AppContext& app);

// Routes each frame's pointer and key events through `router`, moves flings on and
// renders the frame with `renderer`; `presented(redrawn)` runs after each render (the
// window shows the new pixels when `redrawn`). All three must outlive the app's frames.
void attachToApp(AppContext& app, InputRouter& router, Renderer& renderer,
                 std::function<void(bool redrawn)> presented = {});

// For a loop that sleeps while nothing changes: whether a frame now would draw something
// (the scene changed since the last drawing) or move a fling on. Cheap: walks nothing.
bool wantsFrame(const Scene& scene, const InputRouter& router, const Renderer& renderer);

}  // namespace platform::render
