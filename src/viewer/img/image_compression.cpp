#include "viewer/img/image_compression.h"

#include "core/texts.h"
#include "platform/file_extension.h"
#include "platform/platform.h"
#include "codec/image_decoders.h"
#include "codec/jpeg_encoder.h"
#include "codec/png_encoder.h"
#include "codec/quarter_turn.h"

namespace {

std::vector<std::uint8_t> drop_alpha(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
    for (std::size_t i = 0, o = 0; i + 3 < rgba.size(); i += 4, o += 3) {
        rgb[o] = rgba[i];
        rgb[o + 1] = rgba[i + 1];
        rgb[o + 2] = rgba[i + 2];
    }
    return rgb;
}

}  // namespace

ToolOutcome compress_image(const ImageDoc& document) {
    return compress_image(document.path, document.rotation);
}

ToolOutcome compress_image(const std::filesystem::path& path, std::uint16_t rotation) {
    const auto extension = file_extension(path);
    const bool jpeg = extension && (*extension == "jpg" || *extension == "jpeg");
    const bool png = extension && *extension == "png";
    if (!jpeg && !png) return tool_failure(ONLY_JPEG_OR_PNG);

    // The size of the file being re-encoded, not the one recorded at load: the file may have
    // been replaced since, and the copy is judged against what is on disk.
    const std::uint64_t source_size = platform::file_size(path).value_or(0);
    // By the name, as the output's format is: a JPEG source gives a JPEG copy, never a guess.
    auto decoded = decode_image_file(path, jpeg ? ImageFormat::Jpeg : ImageFormat::Png);
    if (!decoded) return tool_failure(decoded.error());
    RgbaImage& source = decoded.value();

    std::uint32_t width = source.width, height = source.height;
    if (rotation % 360 != 0) {
        TurnedPixels turned = quarter_turn(source.pixels.data(), source.width, source.height, rotation);
        width = turned.width;
        height = turned.height;
        source.pixels = std::move(turned.pixels);
    }

    auto pending = PendingOutput::create(compressed_output_path(path, jpeg ? "jpg" : "png"));
    if (!pending) return tool_failure(pending.error());
    PendingOutput& output = pending.value();
    if (jpeg) {
        const std::vector<std::uint8_t> rgb = drop_alpha(source.pixels);
        source.pixels = {};
        auto encoded = encode_jpeg_rgb(rgb.data(), width, height, IMAGE_JPEG_QUALITY);
        if (!encoded) return tool_failure(encoded.error());
        const Status written = output.file().write(encoded.value().data(), encoded.value().size());
        if (!written) return tool_failure(written.error());
    } else if (source.has_alpha) {
        const Status written = write_png_file(output.file(), source.pixels.data(), width, height, true);
        if (!written) return tool_failure(written.error());
    } else {
        const std::vector<std::uint8_t> rgb = drop_alpha(source.pixels);
        source.pixels = {};
        const Status written = write_png_file(output.file(), rgb.data(), width, height, false);
        if (!written) return tool_failure(written.error());
    }
    return finish_compression(output, source_size);
}
