#pragma once

#include <optional>

#include "document/document.h"
#include "toolkit/frame.h"

inline constexpr const char* WELCOME_TEXT =
    "ファイルをドロップするか、コマンドライン引数でパスを指定してください\n"
    "対応形式: 画像 (PNG/JPEG/BMP/GIF/WebP/TIFF/ICO) / テキスト / Markdown / CSV / PDF";

// Draws the central area: the welcome text, an error message in red, or the view of the
// document's kind with its status line over it. Call inside the central panel.
void show_document(Frame& frame, std::optional<Document>& document, bool show_status_line);
