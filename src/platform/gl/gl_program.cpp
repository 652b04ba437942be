/*
 * Turns a pair of GLSL sources into a linked program and describes vertex layouts to GL.
 * CompileProgram has CompileShader adapt and compile each stage, then links the two; a failure at
 * any step deletes the objects made so far and returns the driver's log as the error. A current GL
 * context is needed throughout.
 */
#include "platform/gl/gl_program.h"

#include <string>
#include <vector>

namespace vesk {
namespace {
// The compiler's or linker's message for a shader or a program.
template <typename GetLength, typename GetLog>
std::string InfoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero; with no log it is 0, and the single zeroed
    // char then reads as an empty string.
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
    getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

// The shaders are GLSL 3.30 core; OpenGL ES 3.0 (WebGL 2) takes the same
// text under its own version line, with a default precision.
std::string ForThisGL(const char* source) {
#ifdef __EMSCRIPTEN__
    std::string text = source;
    const std::string desktop = "#version 330 core";
    // Only a match at position 0 counts: a source with a blank line before its version line stays
    // unchanged.
    if (text.rfind(desktop, 0) == 0)
        text.replace(0, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;");
    return text;
#else
    return source;
#endif
}

Result<GLuint> CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    const std::string text = ForThisGL(source);
    const char* text_ptr = text.c_str();
    glShaderSource(shader, 1, &text_ptr, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log goes with the shader, so it is read before the delete.
        const std::string message = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                    " shader: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        return Fail(message);
    }
    return shader;
}
}  // namespace

Result<GLuint> CompileProgram(const char* vertexSource, const char* fragmentSource) {
    auto vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
    if (!vertex) return vertex;
    auto fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragment) {
        glDeleteShader(*vertex);
        return fragment;
    }
    const GLuint vs = *vertex, fs = *fragment;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Still attached, the shaders are only flagged here; GL frees them once the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string message = "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        return Fail(message);
    }
    return program;
}

void SetVertexAttributes(std::initializer_list<VertexAttribute> attributes, std::size_t stride) {
    for (const VertexAttribute& a : attributes) {
        glEnableVertexAttribArray(a.location);
        // With an array buffer bound, GL takes the pointer argument as a byte offset into that
        // buffer.
        glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(a.offset));
    }
}

}  // namespace vesk
