#pragma once

#include <filesystem>

#include "detect/document.h"

// Opens the PDF, renders every page 1400 pixels wide and releases the engine again.
Document load_pdf_document(const std::filesystem::path& path);
