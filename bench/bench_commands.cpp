/*
 * Loads, dumps or draws a single document without a window and reports on stdout. run_load times
 * load_document and prints one JSON line whose leading fields come from document_facts, while
 * run_dump writes the loaded content itself. run_frames goes through a whole App instead: it warms
 * up, times a run of scrolling frames and ends with one font atlas rebuild. Setup and frame
 * construction stay outside the timed spans, so moving a clock read changes what the figures mean.
 */
#include "bench/bench_commands.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <variant>

#include "app/app.h"
#include "bench/measure.h"
#include "document/load_document.h"
#include "headless/headless.h"

namespace bench {

namespace {

// Merges the call operators of several lambdas into one object, so std::visit picks the lambda by
// the type the document holds. There is no deduction guide: Overloaded{...} relies on C++20
// aggregate deduction. A document kind that no lambda accepts is a compile error, not a silent
// gap.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// Returns JSON members without the enclosing braces, because run_load adds its timings to the same
// object. Only the error message goes through json_string; the other values are numbers or fixed
// words.
std::string document_facts(const Document& document) {
    return std::visit(
        Overloaded{
            [](const ImageDoc& image) {
                return "\"kind\":\"image\",\"width\":" + std::to_string(image.image.width) +
                       ",\"height\":" + std::to_string(image.image.height) +
                       ",\"file_size\":" + std::to_string(image.file_size);
            },
            [](const TextDoc& text) {
                return "\"kind\":\"text\",\"lines\":" + std::to_string(text.line_count) +
                       ",\"bytes\":" + std::to_string(text.text.size()) + ",\"file_size\":" + std::to_string(text.file_size);
            },
            [](const MarkdownDoc& markdown) {
                return "\"kind\":\"markdown\",\"lines\":" + std::to_string(markdown.line_count) +
                       ",\"bytes\":" + std::to_string(markdown.source.size()) +
                       ",\"file_size\":" + std::to_string(markdown.file_size);
            },
            [](const CsvDoc& csv) {
                return "\"kind\":\"csv\",\"rows\":" + std::to_string(csv.row_count()) +
                       ",\"columns\":" + std::to_string(csv.column_count) + ",\"file_size\":" + std::to_string(csv.file_size);
            },
            [](const PdfDoc& pdf) {
                std::string facts = "\"kind\":\"pdf\",\"pages\":" + std::to_string(pdf.page_count()) + ",\"page_sizes\":[";
                for (std::size_t i = 0; i < pdf.page_count(); ++i) {
                    char size[64];
                    const PageSize& points = pdf.pages->size(i);
                    // The comma belongs to the front of every entry but the first, so the list
                    // never ends in one. Pages of 595 by 842 and 612 by 792 points give
                    // [595.00,842.00],[612.00,792.00].
                    std::snprintf(size, sizeof size, "%s[%.2f,%.2f]", i ? "," : "", static_cast<double>(points.width),
                                  static_cast<double>(points.height));
                    facts += size;
                }
                facts += "],\"page_pixels\":[";
                for (std::size_t i = 0; i < pdf.page_count(); ++i) {
                    const auto [width, height] = pdf.pages->shown_pixels(i);
                    facts += (i ? ",[" : "[") + std::to_string(width) + "," + std::to_string(height) + "]";
                }
                return facts + "],\"file_size\":" + std::to_string(pdf.file_size);
            },
            [](const ErrorDoc& error) { return "\"kind\":\"error\",\"message\":" + json_string(error.message); },
        },
        document);
}

}  // namespace

// A document that fails to load still prints its line and returns 0; callers have to look at the
// "kind" field for "error". The UI is built before the clocks start, so its setup is not part of
// load_ms.
int run_load(const std::filesystem::path& path) {
    HeadlessUi ui;
    const auto started = std::chrono::steady_clock::now();
    const double cpu_started = cpu_seconds();
    Document document = load_document(path, ui.textures);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = cpu_seconds() - cpu_started;
    std::printf("{%s,\"load_ms\":%.3f,\"load_cpu_ms\":%.3f,\"peak_memory_kib\":%ld}\n", document_facts(document).c_str(),
                wall * 1e3, cpu * 1e3, peak_memory_kib());
    return 0;
}

// Content goes to stdout and complaints to stderr, so a failed dump leaves stdout empty and
// returns 1. Images and PDFs take the last branch.
int run_dump(const std::filesystem::path& path) {
    RecordingTextureStore textures;
    Document document = load_document(path, textures);
    if (const auto* text = std::get_if<TextDoc>(&document)) {
        // Written by length, not as a C string, so a zero byte in the text does not cut the dump
        // short.
        std::fwrite(text->text.data(), 1, text->text.size(), stdout);
    } else if (const auto* markdown = std::get_if<MarkdownDoc>(&document)) {
        std::fwrite(markdown->source.data(), 1, markdown->source.size(), stdout);
    } else if (const auto* csv = std::get_if<CsvDoc>(&document)) {
        // Records in the order shown, fields separated by U+001F, records by U+001E.
        const auto write_record = [&](std::size_t record) {
            for (std::size_t i = 0; i < csv->records.field_count(record); ++i) {
                if (i > 0) std::fputs("\x1F", stdout);
                const std::string_view field = csv->records.field(record, i);
                std::fwrite(field.data(), 1, field.size(), stdout);
            }
        };
        // Record 0 goes out without a separator and each row then puts one in front of itself, so
        // two rows give three records with two U+001E between them and none at the end.
        write_record(0);
        for (std::size_t row = 0; row < csv->row_count(); ++row) {
            std::fputs("\x1E", stdout);
            write_record(csv->row_record(row));
        }
    } else if (const auto* error = std::get_if<ErrorDoc>(&document)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
    } else {
        std::fprintf(stderr, "dump: nothing to dump for this kind\n");
        return 1;
    }
    return 0;
}

int run_frames(const std::filesystem::path& path, int frame_count) {
    HeadlessUi ui;
    Frame creation = ui.make_frame(0.0);
    App app = create_app(creation, path);

    // Warm up: the first frames bake fonts and upload textures.
    for (int i = 0; i < 3; ++i) {
        Frame frame = ui.make_frame(0.0);
        ui.run(app, frame);
    }
    // The pointer has to be over the document, since ImGui sends the wheel to the window under it.
    ImGui::GetIO().MousePos = ImVec2(450.0f, 350.0f);
    double total = 0.0, worst = 0.0;
    for (int i = 0; i < frame_count; ++i) {
        // Time advances by a sixtieth of a second per frame whatever the real speed, so anything
        // driven by frame time behaves the same on slow and fast machines.
        Frame frame = ui.make_frame(1.0 + i / 60.0);
        // Set again for each frame because ImGui clears the wheel when a frame ends.
        ImGui::GetIO().MouseWheel = -3.0f;  // scroll down through the document
        const double started = cpu_seconds();
        ui.run(app, frame);
        const double spent = cpu_seconds() - started;
        total += spent;
        worst = std::max(worst, spent);
    }
    // Characters the document showed that no installed face covers: drawn as U+FFFD.
    const std::size_t missing_glyphs = ui.fonts.uncovered_character_count();
    // One more rebuild of the atlas with every size and character in use now: what a zoom
    // step or a new character costs.
    const double rebuild_started = cpu_seconds();
    ui.fonts.rebuild(ImGui::GetIO());
    const double atlas_rebuild = cpu_seconds() - rebuild_started;
    // Seconds become milliseconds here: 0.12 s over 60 frames prints 2.0000 per frame. A
    // frame_count of 0 prints 0 instead of dividing by it.
    std::printf("{\"frames\":%d,\"cpu_ms_per_frame\":%.4f,\"worst_frame_cpu_ms\":%.4f,\"peak_memory_kib\":%ld,\"missing_glyphs\":%zu,"
                "\"atlas_rebuild_cpu_ms\":%.2f}\n",
                frame_count, frame_count > 0 ? total * 1e3 / frame_count : 0.0, worst * 1e3, peak_memory_kib(), missing_glyphs,
                atlas_rebuild * 1e3);
    return 0;
}

}  // namespace bench
