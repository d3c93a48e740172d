#pragma once

#include "detect/document.h"
#include "toolkit/frame.h"

void show_image_view(Frame& frame, ImageDoc& document, bool show_status_line);
