#pragma once
// The one place a texture store's id becomes what ImGui draws with: the same value, as the
// OpenGL backend reads its ImTextureID back as a texture name.

#include <cstdint>

#include <imgui.h>

#include "toolkit/texture_store.h"

inline ImTextureID imgui_texture_id(TextureId id) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)); }
