#pragma once

#include <cstdint>
#include <string_view>

#include "detect/document.h"

// The Csv document of a decoded CSV text, or the Error document for a table with no record.
Document build_csv_document(std::string_view text, std::uint64_t file_size);
