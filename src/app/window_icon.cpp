/*
 * Wraps the PNG bytes linked into the program in a memory source and decodes them, turning a
 * decoding failure into an empty result.
 */
#include "app/window_icon.h"

#include <cstddef>
#include <cstdint>

#include "codec/image_decoders.h"

extern const std::uint8_t EMBEDDED_ICON_PNG[];
extern const std::size_t EMBEDDED_ICON_PNG_SIZE;

std::optional<PixelImage> decode_window_icon() {
    MemorySource bytes(EMBEDDED_ICON_PNG, EMBEDDED_ICON_PNG_SIZE);
    auto decoded = decode_png(bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded.value());
}
