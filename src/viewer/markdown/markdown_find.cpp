/*
 * Finds the query's matches in an open Markdown document, in slices of time so that a huge
 * document need not be searched in one call. Each call restarts the search if the request is new,
 * goes on from the position kept in MarkdownFind until the deadline passes, then applies the
 * requested step and returns the status. The rendered text is searched block by block and the raw
 * source in byte steps, each with its own results and position, but both use one matcher. That
 * matcher must be set by the restart before either search reads it.
 */
#include "viewer/markdown/markdown_find.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "viewer/markdown/markdown_doc.h"
#include "viewer/markdown/markdown_parse.h"

namespace {

using Clock = std::chrono::steady_clock;

// Blocks searched between two looks at the clock: a block is short, a document may hold
// millions of them.
constexpr std::size_t BLOCKS_PER_CHECK = 256;
// The same for the source search: 1 MiB between two looks at the clock.
constexpr std::size_t SOURCE_STEP_BYTES = 1 << 20;

Clock::time_point deadline_after(double seconds) {
    // Infinity means no deadline; converting it to the clock's integer ticks would be undefined.
    if (!std::isfinite(seconds)) return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Runs [first, last) of the model, searched as one text wherever they follow each other in it
// (a word split by emphasis still matches), and apart where they do not.
void search_runs(const TextMatcher& matcher, const MarkdownModel& model, std::uint32_t block, std::size_t first,
                 std::size_t last, FindResults<MarkdownMatch>& results) {
    // Runs at 10 (length 3) and 13 (length 4) form one stretch, 10 to 17; a match at 2 to 5 within
    // it is stored as 12 to 15 of the model's text.
    std::size_t run = first;
    while (run < last) {
        const std::uint32_t begin = model.runs[run].begin;
        std::uint32_t end = begin + model.runs[run].length;
        while (++run < last && model.runs[run].begin == end) end += model.runs[run].length;
        const std::string_view stretch = std::string_view(model.text).substr(begin, end - begin);
        for (const ByteRange& found : matcher.find_all(stretch))
            results.add(MarkdownMatch{block, static_cast<std::uint32_t>(begin + found.begin), static_cast<std::uint32_t>(begin + found.end)});
    }
}

// A block's text: its own runs, or a table's cell by cell.
void search_block(const TextMatcher& matcher, const MarkdownModel& model, std::size_t index,
                  FindResults<MarkdownMatch>& results) {
    const MarkdownBlock& block = model.blocks[index];
    const auto block_index = static_cast<std::uint32_t>(index);
    if (block.table() < 0) {
        search_runs(matcher, model, block_index, block.first_run, block.first_run + block.run_count, results);
        return;
    }
    const MarkdownTable& table = model.tables[static_cast<std::size_t>(block.table())];
    // Entry `cell + 1` ends the cell, so {4, 6, 9} is two cells: runs 4 to 5 and 6 to 8. Searching
    // each apart keeps a match from spanning two cells.
    for (std::size_t cell = 0; cell + 1 < table.cell_runs.size(); ++cell)
        search_runs(matcher, model, block_index, table.cell_runs[cell], table.cell_runs[cell + 1], results);
}

void search_rendered(MarkdownFind& find, const MarkdownModel& model, Clock::time_point deadline) {
    while (find.next_block < model.blocks.size()) {
        const std::size_t stop = std::min(model.blocks.size(), find.next_block + BLOCKS_PER_CHECK);
        for (; find.next_block < stop; ++find.next_block) search_block(*find.matcher, model, find.next_block, find.rendered);
        // Looked at only after a batch, so even a spent deadline moves the search on. Results stay
        // unfinished here, even after the last batch; the next call then finishes them.
        if (Clock::now() >= deadline) return;
    }
    find.rendered.finish();
}

void search_source(MarkdownFind& find, std::string_view source, Clock::time_point deadline) {
    for (;;) {
        const bool done = search_step(*find.matcher, source, TextEnd::Final, find.source_progress, SOURCE_STEP_BYTES);
        for (const ByteRange& found : find.source_progress.matches) find.source.add(SourceMatch{found.begin, found.end});
        // Already copied to the results; left here, they would be added again after the next step.
        find.source_progress.matches.clear();
        if (done) return find.source.finish();
        if (Clock::now() >= deadline) return;
    }
}

// The first match at or below the top of the rendered view, as far as the layout knows it.
std::optional<MarkdownMatch> rendered_view_start(const MarkdownRenderCache& cache) {
    const MarkdownLayout& layout = cache.layout;
    // Block indices are shared between layout and model, so a layout with another block count
    // cannot be used.
    if (layout.blocks.size() != cache.model.blocks.size() || layout.blocks.empty()) return std::nullopt;
    const auto top = static_cast<float>(cache.scroll.position);
    const auto first = std::partition_point(layout.blocks.begin(), layout.blocks.end(),
                                            [&](const MarkdownBlockLayout& b) { return b.y + b.height < top; });
    for (auto it = first; it != layout.blocks.end(); ++it) {
        const MarkdownBlock& block = cache.model.blocks[static_cast<std::size_t>(it - layout.blocks.begin())];
        const std::int32_t table = block.table();
        const std::size_t run = table < 0 ? block.first_run : cache.model.tables[static_cast<std::size_t>(table)].cell_runs.front();
        // Blocks without text, such as rules, have no position to offer; the next block is tried.
        if ((table < 0 && block.run_count == 0) || run >= cache.model.runs.size()) continue;
        // An empty match serves as a bare position: ordering compares only `begin`, so block 0
        // does no harm.
        return MarkdownMatch{0, cache.model.runs[run].begin, cache.model.runs[run].begin};
    }
    return std::nullopt;
}

// Starts over for a new query, a new document or the other presentation.
void restart_if_new(MarkdownFind& find, MarkdownDoc& document, const FindRequest& request) {
    FindRequest keyed = request;
    // Generation 5 becomes 10 for the rendered view and 11 for the source, so the two never share
    // a key.
    keyed.generation = request.generation * 2 + (document.show_raw ? 1 : 0);
    const bool rendered_new = !document.show_raw &&
                              find.rendered.restart_if_new(keyed, rendered_view_start(document.render_cache));
    const bool source_new = document.show_raw && find.source.restart_if_new(keyed);
    // The same request again keeps the matcher and position, which lets the search resume.
    if (!rendered_new && !source_new) return;
    find.matcher.emplace(request.query);
    if (rendered_new) find.next_block = 0;
    if (source_new) find.source_progress = SearchProgress{};
    if (!find.matcher->empty()) return;
    // Nothing to look for: found at once, and nothing is highlighted.
    if (rendered_new) find.rendered.finish();
    if (source_new) find.source.finish();
}

}  // namespace

FindStatus find_in_markdown(MarkdownDoc& document, const FindRequest& request, double seconds) {
    MarkdownFind& find = document.find;
    const MarkdownModel& model = parsed_markdown(document.render_cache, document.source);
    restart_if_new(find, document, request);
    // Taken after parsing and restarting, so `seconds` limits the search alone.
    const Clock::time_point deadline = deadline_after(seconds);
    if (document.show_raw) {
        if (!find.source.complete()) search_source(find, document.source, deadline);
        find.source.step(request.step);
        return find.source.status();
    }
    if (!find.rendered.complete()) search_rendered(find, model, deadline);
    // Stepping comes after the search, so matches found in this call already count.
    find.rendered.step(request.step);
    return find.rendered.status();
}
