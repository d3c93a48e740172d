#include "app/window_icon.h"

#include <gtest/gtest.h>

// GLFW takes the icon as straight RGBA; the embedded 256 x 256 PNG must come out that way.
TEST(WindowIcon, EmbeddedPngDecodesStraight) {
    const std::optional<PixelImage> icon = decode_window_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 256u);
    EXPECT_EQ(icon->height, 256u);
    EXPECT_FALSE(icon->premultiplied);
    EXPECT_EQ(icon->pixels.size(), std::size_t{256} * 256 * 4);
}
