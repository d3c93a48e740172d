#pragma once
// The find bar over a PDF: each page's text as the engine reads it, searched page after page
// from the first (the texts come one request at a time, between the renders of the pages on
// screen), the first match at or after the page shown becoming current.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "codec/text_search.h"
#include "viewer/find_bar.h"
#include "viewer/find_results.h"
#include "viewer/pdf/pdf_page_text.h"

struct PdfDoc;

// Bytes [begin, end) of page `page`'s text.
struct PdfMatch {
    std::uint32_t page = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool operator<(const PdfMatch& other) const { return std::tie(page, begin) < std::tie(other.page, other.begin); }
};

// Selected bytes [begin, end) of one page's text.
struct PdfSelection {
    std::size_t page = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool empty() const { return begin >= end; }
};

struct PdfFind {
    FindResults<PdfMatch> results;
    std::optional<TextMatcher> matcher;  // for the query being searched
    std::size_t next_page = 0;           // the page the search reads next
};

FindStatus find_in_pdf(PdfDoc& document, const FindRequest& request, double seconds);

// Characters `from` to `to` (either order, both included) of `text`.
PdfSelection select_chars(const PdfPageText& text, std::size_t from, std::size_t to);
// The whole page's text: what Ctrl+A selects.
PdfSelection select_page(const PdfPageText& text);
// What Ctrl+C copies of `selection` (made on `text`'s page).
std::string selected_text(const PdfPageText& text, const PdfSelection& selection);
