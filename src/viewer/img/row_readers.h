#pragma once
// What a growing picture's worker runs (image_growth.h): the full decode of a JPEG whose preview
// the load made, and the rest of a PNG whose header the load read.

#include <cstdint>
#include <memory>

#include "codec/byte_source.h"
#include "codec/png_decoder.h"
#include "viewer/img/image_growth.h"

// The full decode of a `width` x `height` JPEG from handles on the file opened with the load's
// (a file put in its place meanwhile is not seen; one changed in place must still hold a picture
// of that size). With `bottom` a second handle, a sequential file is decoded in two parts at once.
RowReader jpeg_full_rows(std::shared_ptr<FileSource> top, std::shared_ptr<FileSource> bottom, std::uint32_t width,
                         std::uint32_t height);

// The rows of a PNG from where `decoder` stopped, read on from `file`.
RowReader png_rows(std::shared_ptr<FileSource> file, std::shared_ptr<PngRowDecoder> decoder);
