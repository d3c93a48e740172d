#pragma once
// What each kind of document offers the rest of the program, in one table: how a file of
// the kind is loaded, how it is shown, its file tools and what its load tells the user.
// Adding a kind means a folder under viewer/, an alternative of Document and a row here.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/work_signal.h"
#include "detect/file_kind.h"
#include "document/document.h"
#include "toolkit/frame.h"
#include "toolkit/texture_store.h"
#include "viewer/tool_work.h"
#include "viewer/view_area.h"

// A file tool run on the open document, and the notices it ends with.
struct DocumentTool {
    // Starts the tool; the app steps the work between frames (viewer/tool_work.h). Null: the
    // kind has no such tool. The work may keep a reference to `document`: the app neither
    // replaces nor reloads the document while its tool runs.
    std::unique_ptr<ToolWork> (*start)(const Document& document) = nullptr;
    const char* failure_prefix = "";
    const char* cancelled_notice = "";  // once the user has stopped it
};

struct DocumentKind {
    std::optional<FileKind> file_kind;  // none for the Error document, which no file is
    // Reads a file of this kind into its document without touching ImGui, GL or the texture
    // store: it runs on the load's own thread. `pass` follows it and may ask it to stop (a
    // stopped load's document is dropped). A failure becomes the Error document.
    Document (*load)(const std::filesystem::path& path, const WorkPass& pass) = nullptr;
    // What a loaded document needs from the GUI thread before it is first shown (its
    // textures). Null: nothing.
    void (*attach)(Document& document, TextureStore& textures) = nullptr;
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
