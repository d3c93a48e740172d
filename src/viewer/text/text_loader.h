#pragma once

#include <filesystem>

#include "core/result.h"
#include "core/work_signal.h"
#include "viewer/text/text_doc.h"

// Reads the file and decodes it to UTF-8 (see decode_text); `pass` follows the decode.
Result<TextDoc> load_text_document(const std::filesystem::path& path, const WorkPass& pass = {});
