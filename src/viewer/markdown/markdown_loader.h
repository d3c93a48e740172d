#pragma once

#include <filesystem>

#include "core/result.h"
#include "viewer/markdown/markdown_doc.h"

// Reads the file and decodes it to UTF-8; the Markdown view parses it when first shown.
Result<MarkdownDoc> load_markdown_document(const std::filesystem::path& path);
