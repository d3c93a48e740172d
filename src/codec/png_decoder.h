#pragma once
// A PNG read a band of rows at a time through libpng, every colour type and depth expanded to
// straight 8-bit RGBA by libpng's own transformations. decode_png reads a whole picture with
// one; the image viewer hands one to a worker thread that shows the rows as they come.

#include <cstdint>
#include <memory>

#include "codec/byte_source.h"
#include "codec/pixel_image.h"
#include "core/result.h"

class PngRowDecoder {
public:
    // Reads the header (up to the first image data) from `bytes`, which must outlive the
    // decoder, after checking the size its IHDR claims against the decode limit.
    static Result<PngRowDecoder> open(ByteSource& bytes);

    struct State;  // libpng's structs, kept out of this header

    PngRowDecoder(PngRowDecoder&&) noexcept;
    PngRowDecoder& operator=(PngRowDecoder&&) noexcept;
    ~PngRowDecoder();

    std::uint32_t width() const;
    std::uint32_t height() const;
    bool has_alpha() const;  // an alpha channel or transparency (tRNS)
    bool interlaced() const;
    unsigned decoded_bytes() const;  // a pixel's bytes in the file's own layout (the limit's)

    // Reads on from `bytes` instead (a watched reader of the same file on another thread): it
    // must stand where the last one stopped.
    void read_from(ByteSource& bytes);

    // The next `count` rows (no more than remain) of a picture that is not interlaced, 4 bytes
    // a pixel, rows `stride` bytes apart.
    Status read_rows(std::uint8_t* first_row, std::size_t stride, std::uint32_t count);
    // Every row at once, interlaced or not.
    Status read_image(std::uint8_t* first_row, std::size_t stride);
    std::uint32_t rows_read() const;

private:
    explicit PngRowDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The rest of an opened decoder's picture, whole and straight.
Result<PixelImage> read_png_image(PngRowDecoder& decoder);
