#pragma once
// Compiling and linking GLSL programs; small RAII holders for GL objects.
#include <cstddef>
#include <initializer_list>
#include <string>

#include "platform/desktop/gl.h"

namespace vesk {

// Compiles and links a vertex and a fragment shader. 0 with the compiler's
// message in `error` on failure. Attribute locations are set by layout qualifiers.
GLuint CompileProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

// A float attribute of a vertex: its location, component count and byte offset.
struct VertexAttribute {
    GLuint location;
    int components;
    std::size_t offset;
};
// Points the bound vertex array's attributes into the bound array buffer,
// whose vertices are `stride` bytes apart.
void SetVertexAttributes(std::initializer_list<VertexAttribute> attributes, std::size_t stride);

}  // namespace vesk
