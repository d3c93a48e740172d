#pragma once
// The one loaded file: everything the viewer shows, including the view state the views
// change. Replacing the Document releases all of it (pixels, textures) at once.

#include <string>
#include <utility>
#include <variant>

#include "core/result.h"
#include "viewer/csv/csv_doc.h"
#include "viewer/img/image_doc.h"
#include "viewer/markdown/markdown_doc.h"
#include "viewer/pdf/pdf_doc.h"
#include "viewer/text/text_doc.h"

// A file that could not be shown, and why.
struct ErrorDoc {
    std::string message;  // UTF-8, may hold line breaks
};

using Document = std::variant<ImageDoc, TextDoc, MarkdownDoc, CsvDoc, PdfDoc, ErrorDoc>;

inline Document error_document(std::string message) { return ErrorDoc{std::move(message)}; }

// A kind's load result as the document shown: the kind's document, or the Error document
// with the failure's text.
template <class Doc>
Document document_from(Result<Doc> loaded) {
    if (!loaded) return error_document(loaded.error());
    return Document(std::move(loaded).value());
}
