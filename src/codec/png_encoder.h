#pragma once

#include <cstdint>
#include <memory>

#include "core/result.h"
#include "platform/new_file.h"

// PNG of 8-bit RGB (colour type 2) or RGBA (type 6): deflate level 9, every filter open to the
// encoder's adaptive choice, no interlace, no ancillary chunks. A failed write fails with its
// OS error text.
Status write_png_file(platform::NewFile& file, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      bool alpha);

// The same PNG written into `file` a band of rows at a time, so that a long encode can be
// spread over many frames: whatever the bands, the bytes are those of write_png_file. The file
// must outlive the encoder. Move-only; a failure leaves it failed for good.
class PngRowEncoder {
public:
    static Result<PngRowEncoder> start(platform::NewFile& file, std::uint32_t width, std::uint32_t height, bool alpha);

    struct State;  // libpng's structs and the output, kept out of this header

    PngRowEncoder(PngRowEncoder&&) noexcept;
    PngRowEncoder& operator=(PngRowEncoder&&) noexcept;
    ~PngRowEncoder();

    // The next `count` rows (no more than remain), 3 or 4 bytes a pixel, back to back.
    Status write_rows(const std::uint8_t* pixels, std::uint32_t count);
    std::uint32_t rows_written() const;
    std::uint32_t height() const;
    // Once every row is written: the end of the file.
    Status finish();

private:
    explicit PngRowEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
