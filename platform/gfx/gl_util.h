#pragma once
// Small helpers over GLES 3: programs from source, and GL names freed with their owner.
#include <GLES3/gl3.h>

#include <string>
#include <utility>

namespace platform::gfx {

// 0, with a log line, when a shader does not compile or the program does not link.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, const char* what);

// One GL name and the function that frees it.
template <void (*Free)(GLuint)>
class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint n) : n_(n) {}
    GlName(GlName&& o) noexcept : n_(std::exchange(o.n_, 0)) {}
    GlName& operator=(GlName&& o) noexcept {
        if (this != &o) {
            reset();
            n_ = std::exchange(o.n_, 0);
        }
        return *this;
    }
    ~GlName() { reset(); }
    void reset() {
        if (n_) Free(n_);
        n_ = 0;
    }
    GLuint get() const { return n_; }
    explicit operator bool() const { return n_ != 0; }

private:
    GLuint n_ = 0;
};

inline void freeProgram(GLuint n) { glDeleteProgram(n); }
inline void freeBuffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void freeTexture(GLuint n) { glDeleteTextures(1, &n); }
inline void freeFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void freeRenderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
inline void freeVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }

using Program = GlName<freeProgram>;
using Buffer = GlName<freeBuffer>;
using Texture = GlName<freeTexture>;
using Framebuffer = GlName<freeFramebuffer>;
using Renderbuffer = GlName<freeRenderbuffer>;
using VertexArray = GlName<freeVertexArray>;

template <class T>
T makeName(void (*gen)(GLsizei, GLuint*)) {
    GLuint n = 0;
    gen(1, &n);
    return T(n);
}

// An RGBA8 texture of w x h without mipmaps, sampled with `filter`, clamped at its edges.
Texture makeImageTexture(int w, int h, GLenum filter);

// A framebuffer drawing into `colour` (a texture), with `depth` (a renderbuffer) when not 0.
// Logs when the driver finds it incomplete; `what` names it there.
Framebuffer framebufferFor(GLuint colour, GLuint depth, const char* what);

// Two triangles of 2D points at attribute 0 (x, y pairs, six points).
struct Quad {
    VertexArray vao;
    Buffer vbo;
};
Quad makeQuad(const float (&points)[12]);

}  // namespace platform::gfx
