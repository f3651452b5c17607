/*
 * Connects the app's frame callbacks to input routing and drawing, and supplies the loader that
 * turns picture names into pictures. Events go to the router in the input callback; the render
 * callback then advances the router and draws. The loader keeps weak references by name, so a
 * picture is shared only while somebody holds it.
 */
#include "platform/render/app_binding.h"

#include "platform/render/icons.h"

#include <memory>
#include <unordered_map>

#include "platform/loop/app_context.h"
#include "platform/render/png_picture.h"
#include "platform/scene/scene.h"

namespace platform::render {

void attachToApp(AppContext& app, InputRouter& router, Renderer& renderer, std::function<void(bool)> presented) {
    app.setInputRouter([&app, &router](Scene& scene, const std::vector<PointerEvent>& pointers,
                                       const std::vector<KeyEvent>& keys) {
        // Starts the router's frame before any event reaches it. All pointers of the frame share
        // one timestamp.
        router.beginFrame();
        double now = app.time().realTime;
        for (const auto& p : pointers) router.pointer(scene.root(), p, now);
        for (const auto& k : keys) router.key(scene.root(), k);
    });
    app.setRenderHook([&app, &router, &renderer, presented = std::move(presented)](Scene& scene) {
        // Runs before render so that movement made here shows in the same frame.
        router.update(scene.root(), static_cast<float>(app.time().unscaledDeltaTime));
        bool redrawn = renderer.render(scene);
        if (presented) presented(redrawn);
    });
    installPictureLoader(app);
}

bool wantsFrame(const Scene& scene, const InputRouter& router, const Renderer& renderer) {
    return router.animating() || renderer.needsFrame(scene);
}

void installPictureLoader(AppContext& app) {
    // Scene files name pictures relative to the assets folder. Every card of a list names
    // the same icons and placeholders: each is decoded once and shared while in use.
    auto held = std::make_shared<std::unordered_map<std::string, std::weak_ptr<const Picture>>>();
    // The lambda shares ownership of held, so the map lives as long as the loader does.
    app.setPictureLoader([&app, held](const std::string& spec) -> PicturePtr {
        if (auto it = held->find(spec); it != held->end())
            if (auto p = it->second.lock()) return p;
        PicturePtr p;
        // Matches only at the start of the name: icon:heart draws the icon heart.
        if (spec.rfind("icon:", 0) == 0) {
            p = drawIcon(spec.substr(5));
        } else {
            std::filesystem::path path(spec);
            p = loadPng(path.is_absolute() ? path : app.assetsDir() / path);
        }
        // Failures aren't remembered, so the next request tries again. Past 256 entries, those
        // whose picture is gone are swept out before the new one is added.
        if (p) {
            if (held->size() > 256) std::erase_if(*held, [](const auto& e) { return e.second.expired(); });
            (*held)[spec] = p;
        }
        return p;
    });
}

}  // namespace platform::render
