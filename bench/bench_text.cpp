// Text benchmarks of brisklet-bench:
//
//   brisklet-bench text-quality TSV             legacy-encoded sentences: how many decode back
//                                               (bench_text_quality_posix.cpp)
//   brisklet-bench text-validate FILE [REPEAT]  UTF-8 validation throughput on FILE
//   brisklet-bench text-decode FILE             decode_text time on FILE
//   brisklet-bench text-frames FILE N [WIDTH]   text view CPU per frame at the top, middle and end;
//                                               the first display's line index and wrap apart

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "bench/bench_commands.h"
#include "bench/measure.h"
#include "codec/text_decoding.h"
#include "core/utf8.h"
#include "document/load_document.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "viewer/status_line.h"
#include "viewer/text/text_view.h"
#include "viewer/text_grid_layout.h"
#include "viewer/view_area.h"

namespace bench {

namespace {

double now_seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int run_validate(const char* path, int repeat) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    const std::string& data = bytes.value();
    bool valid = true;
    const double started = now_seconds();
    for (int i = 0; i < repeat; ++i) valid = utf8::is_valid(data) && valid;
    const double seconds = (now_seconds() - started) / repeat;
    std::printf("{\"bytes\":%zu,\"valid\":%s,\"validate_ms\":%.3f,\"gb_per_s\":%.2f}\n", data.size(), valid ? "true" : "false",
                seconds * 1e3, static_cast<double>(data.size()) / seconds / 1e9);
    return 0;
}

int run_decode(const char* path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    const double started = now_seconds();
    const std::string text = decode_text(bytes.value());
    const double seconds = now_seconds() - started;
    std::printf("{\"bytes\":%zu,\"utf8_bytes\":%zu,\"decode_ms\":%.3f}\n", bytes.value().size(), text.size(), seconds * 1e3);
    return 0;
}

// Frames of the text view alone at a window width, after scrolling to a position; the first
// frame at a position also pays for layout work the later ones reuse, so it is reported apart.
int run_frames(const char* path, int frame_count, float width) {
    HeadlessUi ui(width, 700.0f);
    const double load_started = now_seconds();
    Document document = load_document(path, ui.textures);
    const double load_seconds = now_seconds() - load_started;
    auto* text = std::get_if<TextDoc>(&document);
    if (text == nullptr) {
        std::fprintf(stderr, "not a text document\n");
        return 1;
    }
    const auto frame_body = [&](Frame& frame) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
        const ViewArea area = remaining_view_area();
        draw_status_line_over(frame, area, show_text_view(frame, *text, area));
        ImGui::End();
    };
    const auto run_one = [&](Key key, bool press) {
        Frame frame = ui.make_frame(0.0);
        if (press) frame.input.key_presses.push_back(KeyPress{key});
        const double started = cpu_seconds();
        ui.run_frame(frame, [&] { frame_body(frame); });
        return cpu_seconds() - started;
    };
    const double first = run_one(Key::Home, false);
    std::printf("{\"width\":%.0f,\"load_ms\":%.1f,\"first_frame_ms\":%.2f", static_cast<double>(width), load_seconds * 1e3,
                first * 1e3);
    for (int i = 0; i < 3; ++i) run_one(Key::Home, false);  // font bake

    const char* names[] = {"top", "middle", "end"};
    for (int position = 0; position < 3; ++position) {
        if (position == 0) text->layout.scroll.position = 0.0;
        if (position == 1) text->layout.scroll.position = static_cast<double>(text->layout.wraps.back().total_rows()) / 2.0;
        if (position == 2) run_one(Key::End, true);
        double total = 0.0, worst = 0.0;
        for (int i = 0; i < frame_count; ++i) {
            ImGui::GetIO().MousePos = ImVec2(width / 2.0f, 350.0f);
            ImGui::GetIO().MouseWheel = position == 2 ? 1.0f : -1.0f;  // keep moving, towards the inside
            const double spent = run_one(Key::Home, false);
            total += spent;
            worst = std::max(worst, spent);
        }
        std::printf(",\"%s_cpu_ms\":%.4f,\"%s_worst_ms\":%.4f", names[position], total * 1e3 / frame_count, names[position],
                    worst * 1e3);
    }
    // The two parts of the first display again, apart: the line index, then the wrap at the
    // view's column count.
    TextLayoutCache fresh;
    set_cell_widths(fresh, text->layout.widths);
    const double index_started = cpu_seconds();
    build_line_index(text->text, fresh.index);
    const double wrap_started = cpu_seconds();
    const TextWrap& wrap = wrap_for(text->text, fresh, text->layout.scroll_columns);
    const double wrap_seconds = cpu_seconds() - wrap_started;
    std::printf(",\"columns\":%d,\"rows\":%llu,\"index_ms\":%.1f,\"wrap_ms\":%.1f", text->layout.scroll_columns,
                static_cast<unsigned long long>(wrap.total_rows()), (wrap_started - index_started) * 1e3, wrap_seconds * 1e3);
    std::printf("}\n");
    return 0;
}

}  // namespace

int run_text_command(int argc, char** argv) {
    const std::string command = argv[1];
    if (command == "text-quality") return run_text_quality(argv[2]);
    if (command == "text-validate") return run_validate(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5);
    if (command == "text-decode") return run_decode(argv[2]);
    if (command == "text-frames" && argc >= 4)
        return run_frames(argv[2], std::max(1, std::atoi(argv[3])), argc >= 5 ? static_cast<float>(std::atof(argv[4])) : 900.0f);
    std::fprintf(stderr,
                 "usage: brisklet-bench text-quality TSV | text-validate FILE [REPEAT] | text-decode FILE |\n"
                 "       text-frames FILE N [WIDTH]\n");
    return 2;
}

}  // namespace bench
