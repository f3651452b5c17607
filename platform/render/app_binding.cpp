#include "platform/render/app_binding.h"

#include "platform/render/icons.h"

#include "platform/loop/app_context.h"
#include "platform/render/png_picture.h"
#include "platform/scene/scene.h"

namespace platform::render {

void attachToApp(AppContext& app, InputRouter& router, Renderer& renderer, std::function<void(bool)> presented) {
    app.setInputRouter([&app, &router](Scene& scene, const std::vector<PointerEvent>& pointers,
                                       const std::vector<KeyEvent>& keys) {
        router.beginFrame();
        double now = app.time().realTime;
        for (const auto& p : pointers) router.pointer(scene.root(), p, now);
        for (const auto& k : keys) router.key(scene.root(), k);
    });
    app.setRenderHook([&app, &router, &renderer, presented = std::move(presented)](Scene& scene) {
        router.update(scene.root(), static_cast<float>(app.time().unscaledDeltaTime));
        bool redrawn = renderer.render(scene);
        if (presented) presented(redrawn);
    });
    installPictureLoader(app);
}

void installPictureLoader(AppContext& app) {
    // Scene files name pictures relative to the assets folder.
    app.setPictureLoader([&app](const std::string& spec) -> PicturePtr {
        if (spec.rfind("icon:", 0) == 0) return drawIcon(spec.substr(5));
        std::filesystem::path p(spec);
        return loadPng(p.is_absolute() ? p : app.assetsDir() / p);
    });
}

}  // namespace platform::render
