#include "viewer/tiled_texture.h"

#include <gtest/gtest.h>

#include "headless/headless.h"

namespace {

PixelImage blank_image(std::uint32_t width, std::uint32_t height) {
    return PixelImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
}

}  // namespace

TEST(UploadTiledTexture, SplitsLargePicturesIntoOverlappingTilesThatCoverItOnce) {
    RecordingTextureStore store;
    store.max_size = 64;
    const TiledTexture tiled = upload_tiled_texture(store, "img", blank_image(200, 70));
    ASSERT_EQ(tiled.tiles.size(), 8u);  // 4 across (steps of 62), 2 down
    EXPECT_EQ(tiled.width, 200u);
    EXPECT_EQ(tiled.height, 70u);
    std::vector<int> covered(200 * 70, 0);
    for (const TextureTile& tile : tiled.tiles) {
        EXPECT_LE(tile.texture.width(), 64u);
        EXPECT_LE(tile.texture.height(), 64u);
        // The drawn part lies inside the texture, with a neighbour pixel for filtering on inner edges.
        EXPECT_GE(tile.draw_x0, tile.x);
        EXPECT_LE(tile.draw_x1, tile.x + tile.texture.width());
        EXPECT_LE(tile.draw_y1, tile.y + tile.texture.height());
        if (tile.draw_x1 < 200) {
            EXPECT_LT(tile.draw_x1, tile.x + tile.texture.width());
        }
        if (tile.draw_x0 > 0) {
            EXPECT_GT(tile.draw_x0, tile.x);
        }
        for (std::uint32_t y = tile.draw_y0; y < tile.draw_y1; ++y)
            for (std::uint32_t x = tile.draw_x0; x < tile.draw_x1; ++x) ++covered[y * 200 + x];
    }
    for (int count : covered) ASSERT_EQ(count, 1);
    EXPECT_EQ(store.live, 8u);

    const TiledTexture single = upload_tiled_texture(store, "img", blank_image(64, 64));
    EXPECT_EQ(single.tiles.size(), 1u);
}

TEST(UploadTiledTexture, NamesTilesByRowAndColumn) {
    struct Case {
        std::uint32_t width, height;
        std::vector<std::string> names;
    };
    const Case CASES[] = {
        {64, 64, {"pdf_3"}},
        {100, 40, {"pdf_3_0_0", "pdf_3_0_1"}},
        {40, 100, {"pdf_3_0_0", "pdf_3_1_0"}},
        {100, 100, {"pdf_3_0_0", "pdf_3_0_1", "pdf_3_1_0", "pdf_3_1_1"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RecordingTextureStore store;
        store.max_size = 64;
        const TiledTexture tiled = upload_tiled_texture(store, "pdf_3", blank_image(c.width, c.height));
        std::vector<std::string> names;
        for (const TextureUpload& upload : store.uploads) names.push_back(upload.name);
        EXPECT_EQ(names, c.names);
    }
}
