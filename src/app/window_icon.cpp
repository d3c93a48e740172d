#include "app/window_icon.h"

#include <png.h>

#include <cstddef>

extern const std::uint8_t EMBEDDED_ICON_PNG[];
extern const std::size_t EMBEDDED_ICON_PNG_SIZE;

std::optional<IconImage> decode_window_icon() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, EMBEDDED_ICON_PNG, EMBEDDED_ICON_PNG_SIZE)) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    IconImage icon;
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return icon;
}
