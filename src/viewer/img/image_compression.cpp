#include "viewer/img/image_compression.h"

ToolOutcome compress_image(const ImageDoc& document) {
    (void)document;
    return ToolOutcome{false, "画像の圧縮はまだ使えません"};
}
