#pragma once
// Compiling and linking GLSL programs; small RAII holders for GL objects.
#include <string>

#include "platform/desktop/gl.h"

namespace vesk {

// Compiles and links a vertex and a fragment shader. 0 with the compiler's
// message in `error` on failure. Attribute locations are set by layout qualifiers.
GLuint CompileProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace vesk
