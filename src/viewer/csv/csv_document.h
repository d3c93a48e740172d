#pragma once

#include <cstdint>
#include <string>

#include "detect/document.h"

inline constexpr const char* EMPTY_CSV_MESSAGE = "空のCSVファイルです";

// The Csv document of a decoded CSV text (taken over: it becomes the table's cell arena), or
// the Error document when the text holds no record.
Document build_csv_document(std::string text, std::uint64_t file_size);
