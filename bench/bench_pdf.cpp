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
#include "tests/viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_compression.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/pdf/pdf_split.h"

namespace bench {

namespace {

// Reads the resident size from Linux's proc file. std::stol skips the blanks and stops at the
// unit, so "VmRSS:   5120 kB" gives 5120. Returns 0 when the line or the file is not there.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shared body of the compress and split commands, which differ only in the function passed in.
// Loading happens before the clock starts, so tool_ms covers the tool alone. The outcome's message
// follows the JSON on a line of its own, unescaped.
int run_tool(const std::filesystem::path& path, std::uint16_t rotation, ToolOutcome (*tool)(const PdfDoc&)) {
    Document document = document_from(load_pdf_document(path));
    auto* pdf = std::get_if<PdfDoc>(&document);
    if (pdf == nullptr) {
        // Relies on a load that gave no PdfDoc having given an ErrorDoc; with another kind
        // std::get would throw.
        std::fprintf(stderr, "%s\n", std::get<ErrorDoc>(document).message.c_str());
        return 1;
    }
    // The tool receives nothing but the document, so the rotation has to be set on it beforehand.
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

// Opens and drops the same PDF over and over, so memory that is not given back shows as growth
// between the two resident sizes. The mean divides by cycles, which must be at least 1.
int run_pdf_cycles(const std::filesystem::path& path, int cycles) {
    const auto started = std::chrono::steady_clock::now();
    long settled = 0;
    // The first reading comes after a tenth of the cycles, once start-up allocations are behind:
    // 200 cycles read it after 20, and 5 cycles after the first.
    const int settle_at = std::max(cycles / 10, 1);
    for (int i = 0; i < cycles; ++i) {
        const Document document = document_from(load_pdf_document(path));
        if (!std::holds_alternative<PdfDoc>(document)) {
            // i counts from 0, so it is also the number of cycles that succeeded before this one.
            std::printf("{\"failed_at_cycle\":%d}\n%s\n", i, std::get<ErrorDoc>(document).message.c_str());
            return 1;
        }
        // Read while this cycle's document is still open, whereas the final reading comes after
        // the last one has been destroyed.
        if (i + 1 == settle_at) settled = resident_kib();
    }
    const long final_rss = resident_kib();
    std::printf("{\"cycles\":%d,\"ms_per_cycle\":%.3f,\"rss_kib_after_%d\":%ld,\"rss_kib_at_end\":%ld,\"peak_memory_kib\":%ld}\n",
                cycles, seconds_since(started) * 1e3 / cycles, settle_at, settled, final_rss, peak_memory_kib());
    return 0;
}

int run_page_through(const std::filesystem::path& path) {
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
    for (std::size_t page = 0; page < pdf->page_count(); ++page) {
        const auto started = std::chrono::steady_clock::now();
        // The page is requested first and then settled, and the time covers both.
        pdf->pages->want({page, page + 1});
        pdf->pages->settle(page, 60.0);
        const double ms = seconds_since(started) * 1e3;
        const CachedPage* shown = pdf->pages->page(page);
        // A page that is missing altogether counts as a placeholder too, and the null test must
        // come first.
        const bool placeholder = shown == nullptr || !shown->placeholder.empty();
        placeholders += placeholder ? 1 : 0;
        times.push_back(ms);
        std::printf("{\"page\":%zu,\"ms\":%.3f,\"placeholder\":%s}\n", page + 1, ms, placeholder ? "true" : "false");
    }
    // Read before sorting and reporting, so that it covers only the viewing.
    const long viewer_peak = peak_memory_kib();
    // From here on pdf dangles, which is why the summary takes the page count from times.
    document = Document{ErrorDoc{}};  // ends the engine, so its peak can be read
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: 1, 2, 3 and 10 ms give 3. A
    // document without pages reports 0.
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    std::printf("{\"pages\":%zu,\"open_ms\":%.3f,\"median_ms\":%.3f,\"worst_ms\":%.3f,\"placeholders\":%zu,"
                "\"viewer_peak_memory_kib\":%ld,\"engine_peak_memory_kib\":%ld}\n",
                times.size(), open_ms, median, worst, placeholders, viewer_peak, children_peak_memory_kib());
    return 0;
}

// An object's number is its index in the vector plus one: catalog 1, page tree 2, font 3. Each
// page then adds its content and its page object, so the first page uses 4 and 5 and the second 6
// and 7. The fixed references to 2 and 3 break if anything is inserted before them.
int run_sample_pdf(const std::filesystem::path& path, int pages) {
    // A4 pages of 60 lines of 10-point Helvetica each, every page different.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        // The ' operator moves down one 12-point line before it shows its text, so from 790 the
        // first line sits at 778 and the sixtieth at 70, still on the page.
        std::string content = "BT /F1 10 Tf 12 TL 56 790 Td";
        for (int line = 0; line < 60; ++line) {
            content += " (Page " + std::to_string(p + 1) + ", line " + std::to_string(line + 1) +
                       ": the quick brown fox jumps over the lazy dog while the viewer renders text.) '";
        }
        content += " ET";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        // objects.size() is evaluated before this push, so it is the number of the content stream
        // just added; the same call on the next statement gives the page's own number.
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
                          " /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    // Fills the slot reserved at the start, since the list of pages is known only now.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    // Binary mode keeps line ends from being translated, which would upset the stream lengths.
    std::ofstream file(path, std::ios::binary);
    file << pdf_fixture::assemble_pdf(objects);
    return file ? 0 : 1;
}

}  // namespace bench
