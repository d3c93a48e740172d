// JPEG through libjpeg-turbo, decoding straight into the RGBA rows (no extra pass for
// opaque pictures). CMYK and YCCK files come out as CMYK and are converted here.

#include <algorithm>
#include <cstring>

#include "codec/image_decoders.h"
#include "codec/jpeg_errors.h"

namespace {

// Real progressive files have about ten scans; thousands of tiny ones make every scan a pass
// over the whole picture, a known way to hang a decoder with a small file.
constexpr int MAX_JPEG_SCANS = 1000;

void watch_scans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MAX_JPEG_SCANS) {
        char text[64];
        std::snprintf(text, sizeof text, "the file has more than %d scans", MAX_JPEG_SCANS);
        fail_jpeg(cinfo, text);
    }
}

struct JpegSource {
    jpeg_source_mgr base;
    ByteSource* bytes;
    JOCTET buffer[FILE_READ_BUFFER_BYTES];
};

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    const std::size_t got = source->bytes->read(source->buffer, sizeof source->buffer);
    // Stop at once rather than let libjpeg pad the rest with grey: a truncated progressive
    // file would otherwise cost a full decode of a picture that is refused anyway.
    if (got == 0) fail_jpeg(reinterpret_cast<j_common_ptr>(cinfo), "the file ends before the image data does");
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    while (count > 0) {
        if (static_cast<std::size_t>(count) <= source->base.bytes_in_buffer) {
            source->base.next_input_byte += count;
            source->base.bytes_in_buffer -= static_cast<std::size_t>(count);
            return;
        }
        count -= static_cast<long>(source->base.bytes_in_buffer);
        source->base.bytes_in_buffer = 0;
        fill_input_buffer(cinfo);
    }
}

bool is_cmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// The setjmp functions keep only trivially destructible locals.
bool read_header(jpeg_decompress_struct& cinfo, JpegErrors& errors, JpegSource& source, jpeg_progress_mgr& progress) {
    if (setjmp(errors.escape)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.src = &source.base;
    cinfo.progress = &progress;
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = is_cmyk(cinfo.jpeg_color_space) ? JCS_CMYK : JCS_EXT_RGBA;
    cinfo.dct_method = JDCT_ISLOW;
    return true;
}

void cmyk_to_rgba(std::uint8_t* row, std::uint32_t width, bool inverted) {
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* p = row + std::size_t{x} * 4;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        // Adobe writes CMYK inverted (0 = full ink); plain CMYK files do not.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        p[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        p[3] = 255;
    }
}

bool read_pixels(jpeg_decompress_struct& cinfo, JpegErrors& errors, std::uint8_t* pixels) {
    if (setjmp(errors.escape)) return false;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t{cinfo.output_width} * 4;
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    JSAMPROW rows[8];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION wanted = std::min<JDIMENSION>(8, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = pixels + stride * (first + i);
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, wanted);
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i) cmyk_to_rgba(rows[i], cinfo.output_width, cinfo.saw_Adobe_marker);
        if (got == 0) break;
    }
    jpeg_abort_decompress(&cinfo);  // the rest of the file (trailing markers) is not needed
    return true;
}

}  // namespace

Result<PixelImage> decode_jpeg(ByteSource& bytes) {
    using Decoded = Result<PixelImage>;
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = use_jpeg_errors(errors);

    auto source = std::make_unique<JpegSource>();
    std::memset(&source->base, 0, sizeof source->base);
    source->bytes = &bytes;
    source->base.init_source = init_source;
    source->base.fill_input_buffer = fill_input_buffer;
    source->base.skip_input_data = skip_input_data;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = term_source;

    struct Destroy {
        jpeg_decompress_struct* cinfo;
        ~Destroy() { jpeg_destroy_decompress(cinfo); }
    } destroy{&cinfo};

    jpeg_progress_mgr progress{};
    progress.progress_monitor = watch_scans;
    if (!read_header(cinfo, errors, *source, progress)) return Decoded::failure(std::string("JPEG decoding failed: ") + errors.message);
    auto image = allocate_rgba(cinfo.image_width, cinfo.image_height, static_cast<unsigned>(cinfo.num_components));
    if (!image) return image;
    if (!read_pixels(cinfo, errors, image.value().pixels.data()))
        return Decoded::failure(std::string("JPEG decoding failed: ") + errors.message);
    return image;
}
