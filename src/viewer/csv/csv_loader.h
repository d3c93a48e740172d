#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/work_signal.h"
#include "viewer/csv/csv_doc.h"
#include "viewer/csv/csv_feed.h"

// Opens the file and builds its table. A file of one piece or less (see CsvFeedOptions) is
// read, decoded and parsed whole; a larger one comes back with its first rows while its feed
// reads on (grow it with grow_csv_document). `pass` follows the load up to its return.
Result<CsvDoc> load_csv_document(const std::filesystem::path& path, const WorkPass& pass, const CsvFeedOptions& options);
Result<CsvDoc> load_csv_document(const std::filesystem::path& path, const WorkPass& pass = {});

// The table of a decoded CSV text; a text that holds no record fails with EMPTY_CSV_MESSAGE.
Result<CsvDoc> build_csv_document(std::string_view text, std::uint64_t file_size, const WorkPass& pass = {});
