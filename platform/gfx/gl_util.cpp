#include "platform/gfx/gl_util.h"

#include <spdlog/spdlog.h>

namespace platform::gfx {

namespace {

GLuint compile(GLenum kind, const char* source, const char* what) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        spdlog::error("gfx: {} shader of {} does not compile: {}", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                      what, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(const char* vs, const char* fs, const char* what) {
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
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        spdlog::error("gfx: program {} does not link: {}", what, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Quad makeQuad(const float (&points)[12]) {
    Quad q;
    q.vao = makeName<VertexArray>(glGenVertexArrays);
    glBindVertexArray(q.vao.get());
    q.vbo = makeName<Buffer>(glGenBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, q.vbo.get());
    glBufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return q;
}

}  // namespace platform::gfx
