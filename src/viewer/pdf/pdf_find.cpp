/*
 * Searches a PDF's page texts in slices of time and turns character ranges into selections and
 * copied text. find_in_pdf resumes at PdfFind::next_page on each call, until the results are
 * complete or restart_if_new sees a new request. The texts come from PdfPages, so a missing one
 * has to be named with want_searched_text before pump or wait can bring it.
 */
#include "viewer/pdf/pdf_find.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "viewer/pdf/pdf_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(double seconds) {
    // An infinite or NaN time means no deadline; casting it to the clock's ticks would be
    // undefined.
    if (!std::isfinite(seconds)) return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double seconds_until(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return 1.0;
    return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

void restart_if_new(PdfFind& find, const PdfDoc& document, const FindRequest& request) {
    // Byte 0 of the page shown sorts before or level with any match on that page, so it marks
    // where the current match is looked for.
    const PdfMatch shown{static_cast<std::uint32_t>(document.current_page), 0, 0};
    if (!find.results.restart_if_new(request, shown)) return;
    find.matcher.emplace(request.query);
    find.next_page = 0;
    if (find.matcher->empty()) find.results.finish();  // nothing to look for, nothing highlighted
}

// Searches the pages whose texts are here, and waits for the next one while time is left; at
// least one page is searched when its text is here, whatever the time.
void search_pages(PdfFind& find, PdfPages& pages, Clock::time_point deadline) {
    bool searched_any = false;
    while (!find.results.complete()) {
        if (find.next_page >= pages.page_count()) return find.results.finish();
        if (const PdfPageText* text = pages.text(find.next_page)) {
            // With 0 seconds a call still gets through one page whose text is here, so repeated
            // calls make progress.
            if (searched_any && Clock::now() >= deadline) return;
            const auto page = static_cast<std::uint32_t>(find.next_page);
            for (const ByteRange& found : find.matcher->find_all(text->text))
                find.results.add(PdfMatch{page, static_cast<std::uint32_t>(found.begin), static_cast<std::uint32_t>(found.end)});
            ++find.next_page;
            searched_any = true;
            continue;
        }
        pages.want_searched_text(find.next_page);
        pages.pump();
        // pump can place a text at once, for instance an empty one after a failed reopen, so look
        // again before waiting.
        if (pages.text(find.next_page) != nullptr) continue;
        if (Clock::now() >= deadline) return;
        pages.wait(seconds_until(deadline));
    }
}

}  // namespace

FindStatus find_in_pdf(PdfDoc& document, const FindRequest& request, double seconds) {
    PdfFind& find = document.find;
    PdfPages& pages = *document.pages;
    restart_if_new(find, document, request);
    if (!find.results.complete()) search_pages(find, pages, deadline_after(seconds));
    // The request outlives this call, so later pumps can fetch the next page's text; nullopt
    // withdraws it once the search is complete.
    pages.want_searched_text(find.results.complete() ? std::nullopt : std::optional<std::size_t>(find.next_page));
    find.results.step(request.step);
    return find.results.status();
}

PdfSelection select_chars(const PdfPageText& text, std::size_t from, std::size_t to) {
    if (text.chars.empty()) return PdfSelection{text.page};
    // With 5 characters, from 7 and to 2 give first 2 and last 4.
    const std::size_t first = std::min({from, to, text.chars.size() - 1});
    const std::size_t last = std::min(std::max(from, to), text.chars.size() - 1);
    return PdfSelection{text.page, text.chars[first].offset, char_end(text, last)};
}

PdfSelection select_page(const PdfPageText& text) { return PdfSelection{text.page, 0, static_cast<std::uint32_t>(text.text.size())}; }

std::string selected_text(const PdfPageText& text, const PdfSelection& selection) {
    // A begin past the end would make substr throw; an end past it is merely cut off.
    if (selection.page != text.page || selection.empty() || selection.begin >= text.text.size()) return {};
    return text.text.substr(selection.begin, selection.end - selection.begin);
}
