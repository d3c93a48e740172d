#pragma once
// What each kind of document offers the rest of the program, in one table: how a file of
// the kind is loaded, how it is shown, its file tools and what its load tells the user.
// Adding a kind means a folder under viewer/, an alternative of Document and a row here.

#include <filesystem>
#include <optional>
#include <string>

#include "detect/file_kind.h"
#include "document/document.h"
#include "toolkit/frame.h"
#include "toolkit/texture_store.h"
#include "viewer/tool_outcome.h"
#include "viewer/view_area.h"

// A file tool run on the open document, and what its failure notice starts with.
struct DocumentTool {
    ToolOutcome (*run)(const Document& document) = nullptr;  // null: the kind has no such tool
    const char* failure_prefix = "";
};

struct DocumentKind {
    std::optional<FileKind> file_kind;  // none for the Error document, which no file is
    // Loads a file of this kind; a failure becomes the Error document.
    Document (*load)(const std::filesystem::path& path, TextureStore& textures) = nullptr;
    // Draws the document over `area` for this frame and returns its status line text (empty:
    // nothing to show).
    std::string (*show)(Frame& frame, Document& document, const ViewArea& area) = nullptr;
    DocumentTool save;        // Ctrl+S
    DocumentTool save_shift;  // Ctrl+Shift+S
    // What the user must be told once the file is open (a document shown only in part), or
    // empty. Null: the kind never has anything to tell.
    std::string (*load_notice)(const Document& document) = nullptr;
};

// The row of `document`'s kind.
const DocumentKind& kind_of(const Document& document);

// The row that loads files of `file_kind`; null for a kind no row takes.
const DocumentKind* kind_for(FileKind file_kind);
