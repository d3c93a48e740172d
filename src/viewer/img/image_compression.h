#pragma once

#include "detect/document.h"
#include "viewer/tool_outcome.h"

ToolOutcome compress_image(const ImageDoc& document);
