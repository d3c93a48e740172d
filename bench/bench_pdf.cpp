// PDF commands of brisklet-bench: the tools on a loaded document, load cycles in one
// process, and a text-heavy sample document for the load benchmarks.

#include "bench/measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_pdf.h"
#include "document/document.h"
#include "platform/child_process.h"
#include "tests/viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_compression.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/pdf/pdf_split.h"

namespace bench {

namespace {

// Reads the current resident size from the kernel's status file for this process. The label
// "VmRSS:" is six characters, so substr(6) leaves the padded number; stol skips the blanks and
// stops at the unit, and "VmRSS:   5120 kB" gives 5120. Without such a line, or where the file
// can't be opened, the result is 0.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Wall time from a clock that is never set back, so time spent waiting for another process counts
// too.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shared body of the compress and split commands: loads the PDF, turns it, then times the tool
// alone. The exit code is 1 both for a document that didn't load and for a tool that reports
// failure, but only the latter prints the JSON line.
int run_tool(const std::filesystem::path& path, std::uint16_t rotation, ToolOutcome (*tool)(const PdfDoc&)) {
    Document document = document_from(load_pdf_document(path));
    auto* pdf = std::get_if<PdfDoc>(&document);
    if (pdf == nullptr) {
        std::fprintf(stderr, "%s\n", std::get<ErrorDoc>(document).message.c_str());
        return 1;
    }
    // Set before the clock starts, since the tool gets nothing but the document and has to find
    // the view's rotation in it.
    pdf->rotation = rotation;
    const auto started = std::chrono::steady_clock::now();
    const ToolOutcome outcome = tool(*pdf);
    std::printf("{\"ok\":%s,\"pages\":%zu,\"tool_ms\":%.3f,\"peak_memory_kib\":%ld}\n%s\n", outcome.ok ? "true" : "false",
                pdf->page_count(), seconds_since(started) * 1e3, peak_memory_kib(), outcome.message.c_str());
    return outcome.ok ? 0 : 1;
}

}  // namespace

int run_compress_pdf(const std::filesystem::path& path, std::uint16_t rotation) {
    return run_tool(path, rotation, compress_pdf);
}

int run_split_pdf(const std::filesystem::path& path, std::uint16_t rotation) { return run_tool(path, rotation, split_pdf); }

// Loads and drops the same PDF over and over, to show whether resident memory keeps growing once
// the first cycles have filled caches and the heap.
int run_pdf_cycles(const std::filesystem::path& path, int cycles) {
    const auto started = std::chrono::steady_clock::now();
    long settled = 0;
    // A tenth of the cycles, at least one: 200 cycles settle after 20, and 5 cycles after the
    // first.
    const int settle_at = std::max(cycles / 10, 1);
    for (int i = 0; i < cycles; ++i) {
        const Document document = document_from(load_pdf_document(path));
        if (!std::holds_alternative<PdfDoc>(document)) {
            std::printf("{\"failed_at_cycle\":%d}\n%s\n", i, std::get<ErrorDoc>(document).message.c_str());
            return 1;
        }
        // Read while this cycle's document is still loaded, whereas the end figure is read after
        // the last one is destroyed.
        if (i + 1 == settle_at) settled = resident_kib();
    }
    const long final_rss = resident_kib();
    std::printf("{\"cycles\":%d,\"ms_per_cycle\":%.3f,\"rss_kib_after_%d\":%ld,\"rss_kib_at_end\":%ld,\"peak_memory_kib\":%ld}\n",
                cycles, seconds_since(started) * 1e3 / cycles, settle_at, settled, final_rss, peak_memory_kib());
    return 0;
}

int run_page_through(const std::filesystem::path& path, std::size_t most_pages) {
    const auto opened = std::chrono::steady_clock::now();
    Document document = document_from(load_pdf_document(path));
    const double open_ms = seconds_since(opened) * 1e3;
    auto* pdf = std::get_if<PdfDoc>(&document);
    if (pdf == nullptr) {
        std::fprintf(stderr, "%s\n", std::get<ErrorDoc>(document).message.c_str());
        return 1;
    }
    std::vector<double> times;
    std::size_t placeholders = 0;
    std::string first_reason;
    for (std::size_t page = 0; page < std::min(pdf->page_count(), most_pages); ++page) {
        const auto started = std::chrono::steady_clock::now();
        // The following page is requested along with this one, so from the second page on the time
        // is what a reader paging forward waits, not the full cost of rendering.
        pdf->pages->want({page, page + 1});
        pdf->pages->settle(page, 60.0);
        const double ms = seconds_since(started) * 1e3;
        const CachedPage* shown = pdf->pages->page(page);
        // A page still missing after the wait counts as a placeholder too, with a reason supplied
        // here.
        const bool placeholder = shown == nullptr || !shown->placeholder.empty();
        const std::string reason = shown == nullptr ? "not rendered in time" : shown->placeholder;
        if (placeholder && first_reason.empty()) first_reason = reason;
        placeholders += placeholder ? 1 : 0;
        times.push_back(ms);
        std::printf("{\"page\":%zu,\"ms\":%.3f,\"placeholder\":%s}\n", page + 1, ms,
                    placeholder ? json_string(reason).c_str() : "false");
    }
    // From the next statement on, pdf points into a destroyed document; the summary therefore uses
    // only values gathered before.
    const long viewer_peak = peak_memory_kib();
    document = Document{ErrorDoc{}};  // ends the engine; once it is reaped its peak can be read
    platform::wait_for_ended_children();
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: 1, 2, 3 and 10 ms give 3.
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    std::printf("{\"pages\":%zu,\"open_ms\":%.3f,\"median_ms\":%.3f,\"worst_ms\":%.3f,\"placeholders\":%zu,"
                "\"first_placeholder\":%s,\"viewer_peak_memory_kib\":%ld,\"engine_peak_memory_kib\":%ld}\n",
                times.size(), open_ms, median, worst, placeholders, json_string(first_reason).c_str(), viewer_peak,
                children_peak_memory_kib());
    return 0;
}

int run_sample_pdf(const std::filesystem::path& path, int pages) {
    std::ofstream file(path, std::ios::binary);
    // Clamped before the cast, as a negative count would turn into a huge unsigned one. The stream
    // is binary because a PDF refers to its objects by byte offset, which newline translation
    // would shift.
    file << pdf_fixture::make_text_pdf(static_cast<std::size_t>(std::max(pages, 0)));
    return file ? 0 : 1;
}

}  // namespace bench
