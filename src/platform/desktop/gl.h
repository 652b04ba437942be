#pragma once
// OpenGL 3.3 core entry points. On Linux the GL dispatch library exports the
// core functions, so the prototypes suffice and no loader is needed.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
