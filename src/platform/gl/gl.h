#pragma once
// The GL entry points the renderer draws with: OpenGL 3.3 core on the desktop
// (on Linux the GL dispatch library exports the core functions, so the
// prototypes suffice and no loader is needed), OpenGL ES 3.0 in the browser
// (WebGL 2 through Emscripten). The shaders are written for GLSL 3.30;
// CompileProgram gives them the ES header in the browser.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
