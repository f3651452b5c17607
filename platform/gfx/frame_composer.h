#pragma once
// Puts a frame together: the 3D view at the back, the interface (the Cairo renderer's
// premultiplied ARGB32 pixels) over it. The interface is uploaded only when it changed,
// and the view is drawn again only when something it shows moved.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_util.h"

namespace platform {
class Node;
}

namespace platform::gfx {

struct View3D;
class ViewRenderer;

class FrameComposer {
public:
    // Its own headless context and an offscreen frame. Null, with `error`, without GLES 3.
    static std::unique_ptr<FrameComposer> headless(std::string& error);
    // In a context made elsewhere (a window's GL context).
    static std::unique_ptr<FrameComposer> inContext(std::unique_ptr<GlContext> context, std::string& error);

    // Copies the last frame to the current context's window framebuffer of w x h pixels.
    void presentToWindow(int w, int h);
    ~FrameComposer();
    FrameComposer(const FrameComposer&) = delete;
    FrameComposer& operator=(const FrameComposer&) = delete;

    struct Interface {
        const std::uint8_t* pixels = nullptr;  // premultiplied ARGB32, native endian
        int stride = 0;
        bool changed = true;                   // differs from what was given last time
        int firstRow = 0, endRow = -1;         // the rows that changed; -1: all of them
    };
    // Composes a w x h frame. `view` may be null (the interface alone); `viewRoot` is the
    // subtree whose models the view shows; `viewport` is where the view lands (x, y, w, h
    // in pixels from the top left). False when nothing had to be drawn again.
    bool compose(const View3D* view, const Node* viewRoot, const int viewport[4], const Interface& ui, int w, int h);

    // Waits until the GL work queued so far is done (benchmarks).
    void finish();

    // The last composed frame, rows top first, 8-bit RGB or RGBA.
    bool readRgb(std::vector<std::uint8_t>& out);
    bool readRgba(std::vector<std::uint8_t>& out);
    // The same in the Cairo renderer's layout (opaque ARGB32), for its PNG writer and the window.
    bool readArgb(std::vector<std::uint32_t>& out);
    int width() const { return width_; }
    int height() const { return height_; }

    // What the last frames did, for tests and benchmarks.
    struct Counters {
        std::uint64_t viewDraws = 0, interfaceUploads = 0, interfaceRowsUploaded = 0, composes = 0;
    };
    const Counters& counters() const { return counters_; }
    const std::string& rendererName() const { return context_->rendererName(); }

private:
    FrameComposer() = default;
    bool init();
    void resizeTarget(int w, int h);
    bool read(std::vector<std::uint8_t>& out, int channels);

    std::unique_ptr<GlContext> context_;
    std::unique_ptr<ViewRenderer> view_;
    Program program_;
    GLint uFlip_ = -1, uSwizzle_ = -1, uRect_ = -1, uUv_ = -1;
    std::vector<std::pair<int, int>> uiBands_;  // rows [first, last) the interface draws on
    std::vector<char> uiRowUsed_;               // per row: the interface draws on it
    Quad quad_;
    Texture uiTex_;
    int uiW_ = 0, uiH_ = 0;
    Framebuffer target_;
    Texture targetTex_;
    int width_ = 0, height_ = 0;
    std::vector<float> lastSignature_;
    bool hadView_ = false;
    Counters counters_;
};

}  // namespace platform::gfx
