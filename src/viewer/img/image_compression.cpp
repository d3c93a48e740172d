#include "viewer/img/image_compression.h"

#include "codec/image_decoders.h"
#include "codec/jpeg_encoder.h"
#include "codec/png_encoder.h"
#include "codec/premultiply.h"
#include "codec/quarter_turn.h"
#include "core/texts.h"
#include "platform/file_extension.h"
#include "platform/platform.h"
#include "viewer/compression_output.h"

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
    PixelImage source = quarter_turn(std::move(decoded.value()), rotation);
    const std::uint32_t width = source.width, height = source.height;

    auto pending = PendingOutput::create(compressed_output_path(path, jpeg ? "jpg" : "png"));
    if (!pending) return tool_failure(pending.error());
    PendingOutput& output = pending.value();
    if (jpeg) {
        const std::vector<std::uint8_t> rgb = straight_rgb(source);
        source.pixels = {};
        auto encoded = encode_jpeg_rgb(rgb.data(), width, height, IMAGE_JPEG_QUALITY);
        if (!encoded) return tool_failure(encoded.error());
        const Status written = output.file().write(encoded.value().data(), encoded.value().size());
        if (!written) return tool_failure(written.error());
    } else if (source.has_alpha) {
        const Status written = write_png_file(output.file(), source.pixels.data(), width, height, true);
        if (!written) return tool_failure(written.error());
    } else {
        const std::vector<std::uint8_t> rgb = straight_rgb(source);
        source.pixels = {};
        const Status written = write_png_file(output.file(), rgb.data(), width, height, false);
        if (!written) return tool_failure(written.error());
    }
    return finish_compression(output, source_size);
}
