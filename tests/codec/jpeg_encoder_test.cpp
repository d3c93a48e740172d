#include "codec/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>

namespace {

// Markers in order of appearance, up to the start of scan.
std::vector<int> markers_before_scan(const std::vector<std::uint8_t>& jpeg) {
    std::vector<int> markers;
    std::size_t i = 2;  // after SOI
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const int marker = jpeg[i + 1];
        markers.push_back(marker);
        if (marker == 0xDA) break;
        const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        i += 2 + length;
    }
    return markers;
}

}  // namespace

TEST(JpegEncoder, WritesBaselineJfif102With444AndNoExtraMarkers) {
    const std::uint32_t width = 17, height = 9;
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    const auto jpeg = encode_jpeg_rgb(rgb.data(), width, height, 75);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    const auto& bytes = jpeg.value();

    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // APP0 "JFIF\0", version 1.02, unit 0, density 1 x 1, no thumbnail.
    const std::vector<std::uint8_t> app0(bytes.begin() + 2, bytes.begin() + 20);
    const std::vector<std::uint8_t> expected_app0{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                                  0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(app0, expected_app0);
    // APP0, two quantisation tables, baseline frame, four Huffman tables, start of scan.
    const std::vector<int> expected_markers{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
    EXPECT_EQ(markers_before_scan(bytes), expected_markers);

    // Every component sampled 1 x 1.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.image_width, width);
    EXPECT_EQ(cinfo.image_height, height);
    ASSERT_EQ(cinfo.num_components, 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(cinfo.comp_info[c].h_samp_factor, 1);
        EXPECT_EQ(cinfo.comp_info[c].v_samp_factor, 1);
    }
    // Quality 75 scales the Annex K luminance table by 50%: its first entry 16 becomes 8.
    ASSERT_NE(cinfo.quant_tbl_ptrs[0], nullptr);
    EXPECT_EQ(cinfo.quant_tbl_ptrs[0]->quantval[0], 8);
    jpeg_destroy_decompress(&cinfo);
}

TEST(JpegEncoder, RefusesImpossibleSizes) {
    const std::uint8_t pixel[3] = {0, 0, 0};
    EXPECT_FALSE(encode_jpeg_rgb(pixel, 0, 1, 75).ok());
    EXPECT_FALSE(encode_jpeg_rgb(pixel, 70000, 1, 75).ok());
}
