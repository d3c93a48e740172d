#pragma once

#include "detect/document.h"
#include "toolkit/frame.h"

void show_csv_view(Frame& frame, CsvDoc& document, bool show_status_line);
