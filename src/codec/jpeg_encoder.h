#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"

// Encodes 8-bit RGB (3 bytes per pixel, rows back to back) as a baseline JPEG: JFIF 1.02
// header with density 1 x 1 and unit 0, no thumbnail, every component sampled 1 x 1 (4:4:4),
// the Annex K quantisation tables scaled by the usual quality rule, the standard Huffman
// tables (no optimisation), and no other markers. Used by the image and the PDF tools.
Result<std::vector<std::uint8_t>> encode_jpeg_rgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                                 int quality);

// The same JPEG written a band of rows at a time, so that a long encode can be spread over
// many frames: whatever the bands, the bytes are those of encode_jpeg_rgb. The file grows in
// memory and is handed over whole by finish(). Move-only; a failure leaves it failed for good.
class JpegRowEncoder {
public:
    // Fails for a size JPEG cannot hold.
    static Result<JpegRowEncoder> start(std::uint32_t width, std::uint32_t height, int quality);

    struct State;  // libjpeg's structs and the output, kept out of this header

    JpegRowEncoder(JpegRowEncoder&&) noexcept;
    JpegRowEncoder& operator=(JpegRowEncoder&&) noexcept;
    ~JpegRowEncoder();

    // The next `count` rows (no more than remain), 3 bytes a pixel, back to back.
    Status write_rows(const std::uint8_t* rgb, std::uint32_t count);
    std::uint32_t rows_written() const;
    std::uint32_t height() const;
    // Once every row is written: the whole file.
    Result<std::vector<std::uint8_t>> finish();

private:
    explicit JpegRowEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
