// GIF through giflib, record by record, stopping after the first image: an animation's
// later frames are never read. The frame is placed on a transparent logical screen.

#include <memory>
#include <vector>

#include <gif_lib.h>

#include "codec/image_decoders.h"

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

int read_gif_bytes(GifFileType* gif, GifByteType* out, int count) {
    auto* bytes = static_cast<ByteSource*>(gif->UserData);
    return count <= 0 ? 0 : static_cast<int>(bytes->read(out, static_cast<std::size_t>(count)));
}

std::string gif_error(int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF decoding failed: ") + (text != nullptr ? text : "unknown error");
}

// Rows of an interlaced frame arrive in four passes.
std::vector<int> row_order(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr int START[4] = {0, 4, 2, 1};
    constexpr int STEP[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = START[pass]; y < height; y += STEP[pass]) order.push_back(y);
    return order;
}

// The logical screen the first frame is placed on, in pixels.
struct Screen {
    long long width;
    long long height;
};

// A screen of 0 x 0 (seen in the wild) takes the frame's extent.
Screen screen_of(const GifFileType& gif) {
    const GifImageDesc& frame = gif.Image;
    return {gif.SWidth > 0 ? gif.SWidth : static_cast<long long>(frame.Left) + frame.Width,
            gif.SHeight > 0 ? gif.SHeight : static_cast<long long>(frame.Top) + frame.Height};
}

// Reads one extension record to its end; a graphics control block names the transparent index.
Status read_extension(GifFileType* gif, int& transparent_index) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Status::failure(gif_error(gif->Error));
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent_index = control.TransparentColor;
    }
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Status::failure(gif_error(gif->Error));
    return success();
}

// Reads the frame's rows onto `canvas`, which is the screen: parts of the frame past it are
// dropped, transparent pixels leave the canvas as it is.
Status draw_frame(GifFileType* gif, const ColorMapObject& colours, int transparent_index, PixelImage& canvas) {
    const GifImageDesc& frame = gif->Image;
    const Screen screen{canvas.width, canvas.height};
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (const int y : row_order(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Status::failure(gif_error(gif->Error));
        const long long screen_y = static_cast<long long>(frame.Top) + y;
        if (screen_y >= screen.height) continue;
        std::uint8_t* row = canvas.pixels.data() + static_cast<std::size_t>(screen_y) * canvas.width * 4;
        for (int x = 0; x < frame.Width; ++x) {
            const long long screen_x = static_cast<long long>(frame.Left) + x;
            if (screen_x >= screen.width) break;
            const int index = line[static_cast<std::size_t>(x)];
            if (index == transparent_index) continue;
            std::uint8_t* pixel = row + static_cast<std::size_t>(screen_x) * 4;
            if (index < colours.ColorCount) {
                const GifColorType& colour = colours.Colors[index];
                pixel[0] = colour.Red;
                pixel[1] = colour.Green;
                pixel[2] = colour.Blue;
            }
            pixel[3] = 255;  // an index past the table shows black
        }
    }
    return success();
}

// The image whose descriptor comes next, on a transparent canvas the size of the screen.
Result<PixelImage> read_image(GifFileType* gif, int transparent_index) {
    using Decoded = Result<PixelImage>;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return Decoded::failure(gif_error(gif->Error));
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr)
        return Decoded::failure("GIF decoding failed: the image has no colour table");
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        return Decoded::failure("GIF decoding failed: the image has no pixels");

    const Screen screen = screen_of(*gif);
    const Status frame_fits = check_image_size(static_cast<std::uint64_t>(frame.Width), static_cast<std::uint64_t>(frame.Height), 1);
    if (!frame_fits) return Decoded::failure(frame_fits.error());
    auto image = allocate_rgba(static_cast<std::uint32_t>(screen.width), static_cast<std::uint32_t>(screen.height), 4);
    if (!image) return image;
    image.value().has_alpha = true;
    const Status drawn = draw_frame(gif, *colours, transparent_index, image.value());
    if (!drawn) return Decoded::failure(drawn.error());
    return image;
}

}  // namespace

Result<PixelImage> decode_gif(ByteSource& bytes) {
    using Decoded = Result<PixelImage>;
    int error = 0;
    GifHandle gif(DGifOpen(&bytes, read_gif_bytes, &error));
    if (!gif) return Decoded::failure(gif_error(error));

    int transparent_index = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return Decoded::failure(gif_error(gif->Error));
        if (record == TERMINATE_RECORD_TYPE) return Decoded::failure("GIF decoding failed: the file holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            const Status read = read_extension(gif.get(), transparent_index);
            if (!read) return Decoded::failure(read.error());
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            return read_image(gif.get(), transparent_index);
        }
    }
}
