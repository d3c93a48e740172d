// WebP through libwebp. The format cannot be decoded from a stream in pieces when it is
// animated, so the file is read whole (it is compressed, far smaller than the pixels).
// Animations give their first frame composited on the canvas by the demux/anim API.

#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "codec/image_decoders.h"

namespace {

// Lets a unique_ptr free the decoder on each way out of the animated branch. The decoder owns the
// frame buffer it hands out, so the pixels must be copied before it goes.
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The strings are literals, so the returned pointer stays valid for good. VP8_STATUS_OK has no
// case of its own and would read "unknown error"; the caller rules it out first.
const char* status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "the data is not a valid WebP bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "decoding suspended";
        case VP8_STATUS_USER_ABORT: return "decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "the file ends before the image data does";
        default: return "unknown error";
    }
}

}  // namespace

// Reads the remaining bytes into memory, probes the header, then takes one of two paths: an
// animation goes through the demuxer and the animation decoder, a still picture is decoded
// straight into the result's pixels.
Result<PixelImage> decode_webp(ByteSource& bytes) {
    using Decoded = Result<PixelImage>;
    // A RIFF chunk cannot exceed 4 GiB; anything bigger is not a WebP file we can hold.
    if (bytes.size() > 0xFFFFFFFFull) return Decoded::failure("WebP decoding failed: the file is too large");
    std::vector<std::uint8_t> data;
    try {
        // Sized from the current position, not the start: a 1000-byte source already at 200 needs
        // 800 bytes.
        data.resize(static_cast<std::size_t>(bytes.size() - bytes.position()));
    } catch (const std::bad_alloc&) {
        return Decoded::failure("WebP decoding failed: not enough memory to read the file");
    }
    if (!bytes.read_exact(data.data(), data.size())) return Decoded::failure("WebP decoding failed: the file cannot be read");

    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
    if (status != VP8_STATUS_OK) return Decoded::failure(std::string("WebP decoding failed: ") + status_text(status));

    if (features.has_animation) {
        const WebPData webp_data{data.data(), data.size()};
        WebPAnimDecoderOptions options{};
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        // The canvas is checked before the decoder allocates it.
        WebPDemuxer* demux = WebPDemux(&webp_data);
        if (demux == nullptr) return Decoded::failure("WebP decoding failed: the animation cannot be parsed");
        const std::uint32_t canvas_width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
        const std::uint32_t canvas_height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
        // The demuxer has no owning wrapper, so it is deleted here, once both sizes are copied out
        // and before the next possible return.
        WebPDemuxDelete(demux);
        const Status fits = check_image_size(canvas_width, canvas_height, 4);
        if (!fits) return Decoded::failure(fits.error());

        // The decoder borrows the bytes behind webp_data without copying them, so `data` must
        // outlive it and stay unmodified.
        std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&webp_data, &options));
        if (!decoder) return Decoded::failure("WebP decoding failed: the animation cannot be parsed");
        WebPAnimInfo info{};
        // The copy below takes its length from the demuxer's canvas size, so a decoder with a
        // different canvas could make it read past the frame.
        if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != canvas_width ||
            info.canvas_height != canvas_height)
            return Decoded::failure("WebP decoding failed: the animation cannot be parsed");
        std::uint8_t* frame = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr)
            return Decoded::failure("WebP decoding failed: the first frame cannot be decoded");
        auto image = allocate_rgba(canvas_width, canvas_height, 4);
        if (!image) return image;
        // The frame is packed RGBA without row padding, so one copy covers it: a 100 x 50 canvas
        // is 20,000 bytes.
        std::memcpy(image.value().pixels.data(), frame, image.value().pixels.size());
        image.value().has_alpha = true;
        return image;
    }

    if (features.width <= 0 || features.height <= 0) return Decoded::failure("WebP decoding failed: the image has no pixels");
    auto image = allocate_rgba(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height),
                               features.has_alpha ? 4 : 3);
    if (!image) return image;
    PixelImage& rgba = image.value();
    rgba.has_alpha = features.has_alpha != 0;
    const int stride = static_cast<int>(rgba.width * 4);
    // A readable header does not prove the pixel data complete; damage further on shows up here as
    // a null return.
    if (WebPDecodeRGBAInto(data.data(), data.size(), rgba.pixels.data(), rgba.pixels.size(), stride) == nullptr)
        return Decoded::failure("WebP decoding failed: the data is not a valid WebP bitstream");
    return image;
}
