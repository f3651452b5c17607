/*
 * Builds the GL objects the renderers need and, programs aside, hands them back in owners that
 * free them. A GL context must be current for every call. Failures go to the log: a bad program
 * comes back as 0, but an incomplete framebuffer is still returned. Creating an object also
 * changes GL state, since new textures and framebuffers stay bound afterwards.
 */
#include "platform/gfx/gl_util.h"

#include <spdlog/spdlog.h>

namespace platform::gfx {

namespace {

// The info log of a shader or program whose `status` is false, else "".
template <class GetIv, class GetLog>
std::string failure(GLuint object, GLenum status, GetIv getiv, GetLog getlog) {
    GLint ok = 0;
    getiv(object, status, &ok);
    if (ok) return {};
    char log[2048] = {};
    getlog(object, sizeof log, nullptr, log);
    // Callers read an empty string as success, so a failure without a driver message still needs
    // some text.
    return log[0] ? log : "no log";
}

GLuint compile(GLenum kind, const char* source, const char* what) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    if (auto log = failure(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog); !log.empty()) {
        spdlog::error("gfx: {} shader of {} does not compile: {}", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                      what, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(const char* vs, const char* fs, const char* what) {
    // Both shaders are compiled before either is checked, so one run logs the errors of both.
    GLuint v = compile(GL_VERTEX_SHADER, vs, what);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, what);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader attached to a program is only marked here; GL frees it when the program goes.
    glDeleteShader(v);
    glDeleteShader(f);
    if (auto log = failure(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog); !log.empty()) {
        spdlog::error("gfx: program {} does not link: {}", what, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Texture makeImageTexture(int w, int h, GLenum filter) {
    auto t = makeName<Texture>(glGenTextures);
    glBindTexture(GL_TEXTURE_2D, t.get());
    // This storage is immutable with a single level, so another size needs a new texture, and
    // `filter` must be one without mipmaps.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

Framebuffer framebufferFor(GLuint colour, GLuint depth, const char* what) {
    auto f = makeName<Framebuffer>(glGenFramebuffers);
    glBindFramebuffer(GL_FRAMEBUFFER, f.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        spdlog::error("gfx: the {} framebuffer is incomplete", what);
    return f;
}

Quad makeQuad(const float (&points)[12]) {
    Quad q;
    q.vao = makeName<VertexArray>(glGenVertexArrays);
    glBindVertexArray(q.vao.get());
    q.vbo = makeName<Buffer>(glGenBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, q.vbo.get());
    // The array reference keeps its size: 12 floats, 48 bytes. A plain pointer parameter would
    // give the size of the pointer.
    glBufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The vertex array records the buffer bound at this moment, so binding q.vao is enough to
    // draw. Each point takes 8 bytes, which makes six vertices.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return q;
}

}  // namespace platform::gfx
