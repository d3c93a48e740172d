#pragma once

#include <filesystem>

#include "core/result.h"
#include "viewer/text/text_doc.h"

// Reads the file and decodes it to UTF-8 (see decode_text).
Result<TextDoc> load_text_document(const std::filesystem::path& path);
