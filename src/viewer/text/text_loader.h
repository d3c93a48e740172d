#pragma once

#include <filesystem>

#include "core/result.h"
#include "core/work_signal.h"
#include "viewer/text/text_doc.h"
#include "viewer/text/text_reader.h"

// Opens a text file as decode_text would read it whole. A short file is read and decoded at
// once; a longer one returns with its first screen while a reader of the document's own reads
// on (grow_text_document takes the rest in). A well-formed UTF-8 file is read through a
// guarded mapping, not copied. `pass` follows the decode of a short file.
Result<TextDoc> load_text_document(const std::filesystem::path& path, const WorkPass& pass = {});
Result<TextDoc> load_text_document(const std::filesystem::path& path, const WorkPass& pass, const TextReadOptions& options);
