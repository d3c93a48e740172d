/*
 * Keeps pictures as OpenGL textures, whose GL names serve as the ids handed out, and changes
 * blending and filtering partway through ImGui's drawing. Uploads and updates reach OpenGL at
 * once, while the begin and end calls only queue callbacks that run in order with the draw
 * commands when the list is rendered. Each pair must therefore enclose its draws in the same list,
 * and the texture must live until that list is rendered.
 */
#include "shell/gl_texture_store.h"

#include <imgui.h>

#include <cstdint>

#include "shell/gl_functions.h"

namespace {

void premultiplied_blending(const ImDrawList*, const ImDrawCmd*) {
    // The colour is already multiplied by alpha, so it goes in unscaled: half-transparent white,
    // stored as 0.5, gives 0.5 over black, where scaling it again would give 0.25.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Magnification filtering is state of the texture itself, not of the draw: the callback binds
// the texture named in its user data and sets it. The backend binds each command's own texture
// after a callback, so nothing else sees the binding.
void magnify(const ImDrawCmd* command, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(command->UserCallbackData)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void magnify_nearest(const ImDrawList*, const ImDrawCmd* command) { magnify(command, GL_NEAREST); }
void magnify_linear(const ImDrawList*, const ImDrawCmd* command) { magnify(command, GL_LINEAR); }

void* callback_data(TextureId texture) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(texture)); }

}  // namespace

GlTextureStore::GlTextureStore() { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size_); }

TextureId GlTextureStore::upload(std::string_view, const TexturePixels& pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // OpenGL counts the row length in pixels of four bytes: a stride of 1024 bytes is 256 pixels,
    // even if only 200 are uploaded.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pixels.row_stride / 4));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(pixels.width), static_cast<GLsizei>(pixels.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba);
    // Unpack state belongs to the context, so a row length left behind would skew later uploads by
    // other code.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return static_cast<TextureId>(texture);
}

void GlTextureStore::update(TextureId id, std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pixels.row_stride / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(pixels.width),
                    static_cast<GLsizei>(pixels.height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlTextureStore::release(TextureId id) {
    const auto texture = static_cast<GLuint>(id);
    if (texture != 0) glDeleteTextures(1, &texture);
}

void GlTextureStore::begin_premultiplied(ImDrawList& painter) { painter.AddCallback(premultiplied_blending, nullptr); }

// The backend answers this special callback by setting up its whole render state again, its own
// blending included.
void GlTextureStore::end_premultiplied(ImDrawList& painter) { painter.AddCallback(ImDrawCallback_ResetRenderState, nullptr); }

void GlTextureStore::begin_nearest(ImDrawList& painter, TextureId texture) {
    painter.AddCallback(magnify_nearest, callback_data(texture));
}

// Restores the linear filter that upload() set; without it the texture would stay on nearest in
// later draws and frames.
void GlTextureStore::end_nearest(ImDrawList& painter, TextureId texture) { painter.AddCallback(magnify_linear, callback_data(texture)); }
