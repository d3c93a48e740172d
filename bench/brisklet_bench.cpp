// brisklet-bench: the viewer's loaders, views and tools without a window.
//
//   brisklet-bench load PATH        load_document, then one JSON line of facts and timings
//   brisklet-bench dump PATH        the document's content on standard output
//   brisklet-bench frames PATH N    N headless frames of the real update, CPU time per frame
//   brisklet-bench csv-generate PATH ROWS   a generated 10-column CSV (see bench/csv/run)
//   brisklet-bench csv PATH         CSV parse, sort and frame timings
//   brisklet-bench csv-find PATH WORD   the table's find through every cell, and a 100,000-row copy
//   brisklet-bench compress-pdf PATH [ROTATION]   the PDF compression tool on the loaded document
//   brisklet-bench split PATH [ROTATION]          the PDF split tool on the loaded document
//   brisklet-bench cycles PATH N    N PDF loads in one process, with resident memory
//   brisklet-bench sample-pdf PATH PAGES          writes a text-heavy A4 document
//   brisklet-bench pages PATH [MOST_PAGES]        every page (or the first ones) in turn, as the view shows them
//   brisklet-bench compress PATH [ROTATION]       the image re-compression tool, timed
//   brisklet-bench job PATH [save|save-shift [ROTATION]]   the load (then a tool) frame by frame:
//                                   longest gap between frames, when progress first showed
//   brisklet-bench next PATH        the load, then Space: the folder's next file, frame by frame
//   brisklet-bench search PATH WORD [cells|stream]   counts WORD's matches as the find bar would

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "bench/bench_commands.h"
#include "bench/bench_csv.h"
#include "bench/bench_image.h"
#include "bench/bench_jobs.h"
#include "bench/bench_pdf.h"
#include "bench/bench_search.h"
#include "viewer/pdf/engine_worker.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: brisklet-bench load PATH\n"
                 "       brisklet-bench dump PATH\n"
                 "       brisklet-bench frames PATH N\n"
                 "       brisklet-bench csv-generate PATH ROWS\n"
                 "       brisklet-bench csv PATH\n"
                 "       brisklet-bench csv-find PATH WORD\n"
                 "       brisklet-bench compress-pdf PATH [ROTATION]\n"
                 "       brisklet-bench split PATH [ROTATION]\n"
                 "       brisklet-bench cycles PATH N\n"
                 "       brisklet-bench sample-pdf PATH PAGES\n"
                 "       brisklet-bench pages PATH [MOST_PAGES]\n"
                 "       brisklet-bench compress PATH [ROTATION]\n"
                  "       brisklet-bench job PATH [save|save-shift [ROTATION]|find=WORD]\n"
                  "       brisklet-bench next PATH\n"
                  "       brisklet-bench search PATH WORD [cells|stream]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> served = run_pdf_engine_role_if_asked()) return *served;
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    const std::filesystem::path path = argv[2];
    if (command.starts_with("text-")) return bench::run_text_command(argc, argv);
    if (command == "load") return bench::run_load(path);
    if (command == "dump") return bench::run_dump(path);
    if (command == "frames" && argc >= 4) return bench::run_frames(path, std::atoi(argv[3]));
    if (command == "csv-generate" && argc >= 4) return bench::run_csv_generate(path, std::strtoull(argv[3], nullptr, 10));
    if (command == "csv") return bench::run_csv_bench(path);
    if (command == "csv-find" && argc >= 4) return bench::run_csv_find(path, argv[3]);
    if (command == "job") {
        const auto turn = static_cast<std::uint16_t>(argc >= 5 ? std::atoi(argv[4]) : 0);
        return bench::run_job(path, argc >= 4 ? argv[3] : "", turn);
    }
    if (command == "next") return bench::run_job(path, "next", 0);
    if (command == "search" && argc >= 4) {
        const std::string_view way = argc >= 5 ? argv[4] : "";
        return bench::run_search(path, argv[3], way == "cells" ? bench::SearchWay::Cells : way == "stream" ? bench::SearchWay::Stream : bench::SearchWay::Text);
    }
    const auto rotation = static_cast<std::uint16_t>(argc >= 4 ? std::atoi(argv[3]) : 0);
    if (command == "compress-pdf") return bench::run_compress_pdf(path, rotation);
    if (command == "split") return bench::run_split_pdf(path, rotation);
    if (command == "pages")
        return bench::run_page_through(path, argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : SIZE_MAX);
    if (command == "cycles" && argc >= 4) return bench::run_pdf_cycles(path, std::atoi(argv[3]));
    if (command == "sample-pdf" && argc >= 4) return bench::run_sample_pdf(path, std::atoi(argv[3]));
    if (command == "compress") return bench::run_compress(path, rotation);
    return usage();
}
