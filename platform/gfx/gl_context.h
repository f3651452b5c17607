#pragma once
// An OpenGL ES 3 context without any display: EGL on Mesa's surfaceless platform, or on
// a device when that is missing. Drawing goes into framebuffer objects.
#include <functional>
#include <memory>
#include <string>

namespace platform::gfx {

class GlContext {
public:
    // Null, with `error` set, when no GLES 3 context can be made.
    static std::unique_ptr<GlContext> headless(std::string& error);
    // A context someone else made (a window's); `makeCurrent` makes it current.
    static std::unique_ptr<GlContext> borrowed(std::function<bool()> makeCurrent);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread (cheap when it already is).
    bool makeCurrent();
    const std::string& rendererName() const { return renderer_; }

private:
    GlContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    std::function<bool()> borrowedMakeCurrent_;
    std::string renderer_;
};

}  // namespace platform::gfx
