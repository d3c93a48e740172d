#pragma once
// An open PDF as the viewer holds it: the page sizes, the pages as far as they are rendered
// (with the engine process that renders the rest on demand), and the view state the page
// view changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/pdf/pdf_find.h"
#include "viewer/pdf/pdf_pages.h"

// Where the page view puts the scroll offset the next time it opens the page: where it was,
// the page's top (the horizontal offset kept), its bottom, or the top-left corner.
enum class PageEntry { Keep, Top, Bottom, Origin };

// The reader pushing the wheel or a drag on past an end of the page, the resistance before the
// page turns. In wheel notches, positive towards the next page; the ends are as of the last
// frame, so the notch that reaches an end is not yet a push past it.
struct PagePush {
    float notches = 0.0f;
    double last_time = 0.0;  // frame clock of the last push, seconds
    bool at_start = true;
    bool at_end = false;
};

struct PdfDoc {
    std::filesystem::path path;
    std::unique_ptr<PdfPages> pages;  // never null in a loaded document
    std::size_t current_page = 0;
    std::uint64_t file_size = 0;
    float zoom = 1.0f;
    std::uint16_t rotation = 0;  // clockwise degrees
    PageEntry entry = PageEntry::Keep;
    PagePush push;
    // Why the document shows fewer pages than it has, for the frame update to tell the user;
    // empty when every page loaded.
    std::string load_notice;
    PdfFind find;
    PdfSelection selection;  // on the page shown; the current match once a step made it current
    std::optional<std::size_t> select_anchor;  // the character a Shift+press put the selection's start on
    bool reveal_pending = false;  // the current match is to be scrolled into sight once its page's text is here

    std::size_t page_count() const { return pages ? pages->page_count() : 0; }
};
