#pragma once
// A JPEG read a band of rows at a time through libjpeg-turbo's scanlines, whole or reduced by
// its DCT scaling, straight into RGBA rows (no extra pass for opaque pictures). decode_jpeg
// reads a whole picture with one; the image viewer reads a quick reduced copy with one while
// another reads the full picture on a worker thread.

#include <cstdint>
#include <memory>

#include "codec/byte_source.h"
#include "codec/pixel_image.h"
#include "core/result.h"

// The side of a picture decoded at 1 / `scale`, rounded up as libjpeg rounds it.
inline std::uint32_t jpeg_scaled_side(std::uint32_t side, unsigned scale) {
    return static_cast<std::uint32_t>((std::uint64_t{side} + scale - 1) / scale);
}

class JpegRowDecoder {
public:
    // Reads the header from `bytes`, which must outlive the decoder, and checks the whole
    // picture against the decode limit, whatever size it will be read at.
    static Result<JpegRowDecoder> open(ByteSource& bytes);

    struct State;  // libjpeg's structs and the source manager, kept out of this header

    JpegRowDecoder(JpegRowDecoder&&) noexcept;
    JpegRowDecoder& operator=(JpegRowDecoder&&) noexcept;
    ~JpegRowDecoder();

    std::uint32_t width() const;  // of the whole picture
    std::uint32_t height() const;
    unsigned components() const;  // as stored: 1 grey, 3 colour, 4 CMYK (the limit's bytes a pixel)
    bool progressive() const;
    // What a progressive file's coefficients take in memory while it is read: libjpeg keeps
    // every block of every component from the first scan to the last.
    std::uint64_t coefficient_bytes() const;

    // Starts the rows at 1 / `scale` of each side (1, 2, 4 or 8). A progressive file is read
    // whole here (its scans are spread over the file), a sequential one row by row.
    Status start(unsigned scale);
    // Progressive files only: starts the rows at 1/8 from the first scans alone, as soon as
    // every component has its DC coefficients. At 1/8 a block is its DC value, so this is the
    // reduced picture at a small part of the file's cost (the DC may lack its last refinement
    // bit); the rest of the file is not read.
    Status start_from_first_scans();

    std::uint32_t output_width() const;  // once started
    std::uint32_t output_height() const;
    std::uint32_t rows_read() const;

    // Passes over the next `count` rows without making them (libjpeg-turbo still reads their
    // coded data, which costs a bit over half of decoding them); the rows after are those of a
    // decode that made them.
    Status skip_rows(std::uint32_t count);
    // The next `count` rows (no more than remain), 4 bytes a pixel, rows `stride` bytes apart.
    // A cancelled source stops it at its next read or band of rows.
    Status read_rows(std::uint8_t* first_row, std::size_t stride, std::uint32_t count);

private:
    explicit JpegRowDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The rest of an opened decoder's picture, whole: at 1 / `scale` of each side, or at 1/8 from
// its first scans alone (progressive files only, JpegRowDecoder::start_from_first_scans).
Result<PixelImage> read_jpeg_image(JpegRowDecoder& decoder, unsigned scale);
Result<PixelImage> read_jpeg_first_scans(JpegRowDecoder& decoder);
