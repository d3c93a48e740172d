#pragma once

#include "viewer/img/image_doc.h"

// A reload keeps the turn, and the zoom and pan while the picture keeps its size; a picture of
// another size is fitted to the view again.
void keep_image_view(const ImageDoc& old, ImageDoc& reloaded);
