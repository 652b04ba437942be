#pragma once
// Compiling and linking GLSL programs; small RAII holders for GL objects.
#include <cstddef>
#include <initializer_list>
#include <string>

#include "platform/engine/result.h"
#include "platform/gl/gl.h"

namespace vesk {

// Compiles and links a vertex and a fragment shader; the error is the
// compiler's or linker's message. Attribute locations are set by layout qualifiers.
Result<GLuint> CompileProgram(const char* vertexSource, const char* fragmentSource);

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
