#include "codec/jpeg_encoder.h"

#include <cstdlib>
#include <string>

#include "codec/jpeg_errors.h"

namespace {

// Everything between setjmp and a possible longjmp lives in trivially destructible locals or
// in the caller's objects, so jumping out skips no destructor.
bool compress(jpeg_compress_struct& cinfo, JpegErrors& errors, const std::uint8_t* rgb, std::uint32_t width,
              std::uint32_t height, int quality, unsigned char** buffer, unsigned long* size) {
    if (setjmp(errors.escape)) return false;

    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);  // Annex K tables scaled, kept baseline
    cinfo.optimize_coding = FALSE;            // the standard Huffman tables
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 2;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.write_Adobe_marker = FALSE;
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }

    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t{width} * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg_rgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                                 int quality) {
    using Bytes = std::vector<std::uint8_t>;
    if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return Result<Bytes>::failure("JPEG cannot hold an image of " + std::to_string(width) + "x" +
                                      std::to_string(height) + " pixels");

    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = use_jpeg_errors(errors);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    const bool ok = compress(cinfo, errors, rgb, width, height, quality, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    Result<Bytes> result = ok ? Result<Bytes>(Bytes(buffer, buffer + size))
                              : Result<Bytes>::failure(std::string("JPEG encoding failed: ") + errors.message);
    std::free(buffer);
    return result;
}
