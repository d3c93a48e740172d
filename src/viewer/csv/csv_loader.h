#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/work_signal.h"
#include "viewer/csv/csv_doc.h"

// Reads and decodes the file, then builds its table; `pass` follows both (see parse_csv).
Result<CsvDoc> load_csv_document(const std::filesystem::path& path, const WorkPass& pass = {});

// The table of a decoded CSV text (taken over: it becomes the table's cell arena); a text
// that holds no record fails with EMPTY_CSV_MESSAGE.
Result<CsvDoc> build_csv_document(std::string text, std::uint64_t file_size, const WorkPass& pass = {});
