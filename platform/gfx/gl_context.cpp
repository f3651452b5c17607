/*
 * Makes OpenGL ES 3 contexts that need no window surface, and wraps contexts made elsewhere behind
 * the same class. A headless one finds and initialises a display, counts itself as a user of it,
 * then creates its context and makes it current; a borrowed one holds just a callback. Whether
 * that callback is set decides the path in both makeCurrent and the destructor, so borrowed
 * contexts touch neither the display nor its count. Headless creation and destruction run under
 * displayMutex, while makeCurrent takes no lock.
 */
#include "platform/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <mutex>

namespace platform::gfx {

namespace {

// The EGL display is shared by every context of the process, and two apps in one test
// process each make their own context on it.
std::mutex displayMutex;
// Headless GlContext objects now holding the display; read and written under displayMutex.
int displayUsers = 0;

// Matches whole words of the space-separated list, so "EGL_EXT_platform_device" is not found in
// "EGL_EXT_platform_device_x". A null list holds nothing.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

EGLDisplay openDisplay() {
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    if (hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    }
    if (hasExtension(clientExt, "EGL_EXT_platform_device")) {
        auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices && queryDevices(8, devices, &count))
            for (EGLint i = 0; i < count; ++i) {
                // The first device whose display initialises wins; at most eight are tried.
                EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
            }
    }
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::headless(std::string& error) {
    std::lock_guard lock(displayMutex);
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display without a window (surfaceless or device platform)";
        return nullptr;
    }
    // Counted before the steps that can fail: each later early return destroys ctx, whose
    // destructor takes the count back because display_ is set.
    ++displayUsers;
    std::unique_ptr<GlContext> ctx(new GlContext());
    ctx->display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = "EGL cannot bind OpenGL ES";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // The attributes leave the surface type at EGL's default, a window, which a windowless display
    // may not offer. The context is then requested without a config.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &n) || n < 1) config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext c = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (c == EGL_NO_CONTEXT) {
        error = "EGL could not create a GLES 3 context";
        return nullptr;
    }
    ctx->context_ = c;
    if (!ctx->makeCurrent()) {
        error = "EGL could not make the context current without a surface";
        return nullptr;
    }
    if (const GLubyte* r = glGetString(GL_RENDERER)) ctx->renderer_ = reinterpret_cast<const char*>(r);
    return ctx;
}

// The callback must not be empty, since its presence is what marks the context as borrowed.
std::unique_ptr<GlContext> GlContext::borrowed(std::function<bool()> makeCurrent) {
    std::unique_ptr<GlContext> ctx(new GlContext());
    ctx->borrowedMakeCurrent_ = std::move(makeCurrent);
    if (!ctx->makeCurrent()) return nullptr;
    if (const GLubyte* r = glGetString(GL_RENDERER)) ctx->renderer_ = reinterpret_cast<const char*>(r);
    return ctx;
}

GlContext::~GlContext() {
    if (borrowedMakeCurrent_) return;
    std::lock_guard lock(displayMutex);
    if (context_) {
        // EGL puts off destroying a context that is still current, so it is released from this
        // thread first.
        if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    // The display stays initialised for the rest of the process: terminating it unloads
    // Mesa's driver, and a later context would load it (and compile its shaders) again.
    if (display_ && --displayUsers == 0) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool GlContext::makeCurrent() {
    if (borrowedMakeCurrent_) return borrowedMakeCurrent_();
    // EGL tracks the current context per thread, so this shortcut holds for the calling thread
    // alone.
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

}  // namespace platform::gfx
