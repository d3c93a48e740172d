#pragma once
// OpenGL past version 1.1 (Windows' opengl32 exports nothing newer) through the function
// table the ImGui OpenGL 3 backend loads when it starts: usable once the renderer is up.

#include <imgui_impl_opengl3_loader.h>

// Constants the loader's core-profile subset leaves out, with their registry values.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_MAX_TEXTURE_SIZE
#define GL_MAX_TEXTURE_SIZE 0x0D33
#endif
#ifndef GL_NEAREST
#define GL_NEAREST 0x2600
#endif
#ifndef GL_RGBA8
#define GL_RGBA8 0x8058
#endif
#ifndef GL_TEXTURE_WRAP_S
#define GL_TEXTURE_WRAP_S 0x2802
#endif
#ifndef GL_TEXTURE_WRAP_T
#define GL_TEXTURE_WRAP_T 0x2803
#endif
#ifndef GL_UNPACK_ALIGNMENT
#define GL_UNPACK_ALIGNMENT 0x0CF5
#endif

// glTexSubImage2D is OpenGL 1.1, which every system's GL library exports (opengl32 too), yet
// the loader's subset leaves it out: it is called straight from the library.
extern "C" {
GLAPI void APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                    GLsizei height, GLenum format, GLenum type, const void* pixels);
}
