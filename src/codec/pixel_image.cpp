/*
 * Sizes and allocates a picture's pixel buffer in stages, each calling the one before: limit
 * check, reservation, fill. A refused size passes through with its message unchanged, and running
 * out of memory while reserving becomes a failed result instead of an exception.
 */
#include "codec/pixel_image.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/platform.h"

Status check_image_size(std::uint64_t width, std::uint64_t height, unsigned bytes_per_pixel) {
    // Has to come first, since the limit test below divides by width.
    if (width == 0 || height == 0)
        return Status::failure("The image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    // Compared by division: the product of two header fields can wrap.
    const std::uint64_t limit_pixels = IMAGE_DECODE_LIMIT_BYTES / std::max(bytes_per_pixel, 1u);
    // With 8 bytes a pixel and a 512 MiB limit, 67,108,864 pixels fit: at width 8192 the quotient
    // is 8192, so height 8192 passes and 8193 fails.
    if (width > limit_pixels || height > limit_pixels / width) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The image is too large to decode: %llux%llu pixels need %.1f MiB, over the %llu MiB limit",
                      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                      static_cast<double>(width) * static_cast<double>(height) * bytes_per_pixel / (1024.0 * 1024.0),
                      static_cast<unsigned long long>(IMAGE_DECODE_LIMIT_BYTES / (1024 * 1024)));
        return Status::failure(text);
    }
    return success();
}

Result<PixelImage> reserve_rgba(std::uint32_t width, std::uint32_t height, unsigned bytes_per_pixel) {
    const Status fits = check_image_size(width, height, bytes_per_pixel);
    if (!fits) return Result<PixelImage>::failure(fits.error());
    PixelImage image;
    image.width = width;
    image.height = height;
    try {
        // Widened before multiplying, as a 32-bit product could wrap. The 4 is RGBA's, whatever
        // bytes_per_pixel says: a picture checked at 1 byte a pixel may reserve four times the
        // limit.
        const std::size_t bytes = std::size_t{width} * height * 4;
        image.pixels.reserve(bytes);
        platform::advise_huge_pages(image.pixels.data(), bytes);
    } catch (const std::bad_alloc&) {
        return Result<PixelImage>::failure("Not enough memory to decode a " + std::to_string(width) + "x" +
                                           std::to_string(height) + " image");
    }
    return image;
}

Result<PixelImage> allocate_rgba(std::uint32_t width, std::uint32_t height, unsigned bytes_per_pixel,
                                 std::uint8_t fill) {
    auto image = reserve_rgba(width, height, bytes_per_pixel);
    if (image) image.value().pixels.assign(std::size_t{width} * height * 4, fill);  // reserved: cannot throw
    return image;
}
