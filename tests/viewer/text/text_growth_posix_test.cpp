// A long text file opened with its first screen while its reader goes on: what is there
// before the read ends, what the whole is once it has, and a file changed under the read.
#include "viewer/text/text_growth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/legacy_corpus.h"
#include "codec/text_decoding.h"
#include "core/lines.h"
#include "core/texts.h"
#include "headless/headless.h"
#include "temp_folder.h"
#include "viewer/text/text_loader.h"
#include "viewer/text/text_view.h"
#include "viewer/text_grid_layout.h"
#include "viewer/view_area.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Lets the reader's first stretch go (a file found not to be UTF-8 is started again there),
// then holds it before every stretch that starts further on, at or past `open_below`, until
// the test lets it go (or the read is stopped); says where it waits.
class ReaderGate {
public:
    static constexpr std::uint64_t NOWHERE = std::numeric_limits<std::uint64_t>::max();

    std::function<void(std::uint64_t, const WorkSignal&)> hook() {
        return [this](std::uint64_t offset, const WorkSignal& signal) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (first_offset_ == NOWHERE) first_offset_ = offset;
            if (offset == first_offset_ || offset < open_below_) return;
            waiting_at_ = offset;
            changed_.notify_all();
            while (offset >= open_below_ && !signal.cancelled()) changed_.wait_for(lock, std::chrono::milliseconds(5));
            waiting_at_ = NOWHERE;
        };
    }
    // Lets stretches before `offset` go (NOWHERE: all of them).
    void open_below(std::uint64_t offset) {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_below_ = offset;
        changed_.notify_all();
    }
    // Waits until the reader is held; every piece before that point has been handed over.
    std::uint64_t wait_until_held() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return waiting_at_ != NOWHERE; });
        return waiting_at_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t first_offset_ = NOWHERE;
    std::uint64_t open_below_ = 0;
    std::uint64_t waiting_at_ = NOWHERE;
};

// Stretches of a few kilobytes, so that fixtures of a few hundred span dozens of them.
TextReadOptions small_stretches(ReaderGate* gate) {
    TextReadOptions options;
    options.small_file_bytes = 2048;
    options.first_stretch_bytes = 1500;
    options.stretch_bytes = 4096;
    options.helpers = 2;
    if (gate != nullptr) options.before_stretch = gate->hook();
    return options;
}

// Log lines of ASCII and Japanese, CR LF now and then, one line of many stretches.
std::string log_text() {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "2026-12-16 06:19:" + std::to_string(10 + i % 50) + " INFO  request " + std::to_string(i);
        text += i % 3 == 0 ? " ユーザー 山田太郎 がファイルを開きました" : " served in 12 ms";
        text += i % 17 == 0 ? "\r\n" : "\n";
        if (i == 1500) {
            for (int k = 0; k < 900; ++k) text += "長い行の単語 word" + std::to_string(k) + " ";
            text += "\n";
        }
    }
    return text;
}

std::string encoded(const std::string& utf8, const char* encoding) { return legacy_corpus::iconv_convert(utf8, encoding).value(); }

// Reads the document to its end.
void grow_to_end(TextDoc& document) {
    while (grow_text_document(document, HUGE_VAL)) {
    }
}

// Every byte of every line, as the view would read them.
std::uint64_t read_every_line(const TextDoc& document) {
    const std::string_view text = document.text.view();
    const TextLineIndex& index = document.layout.index;
    std::uint64_t sum = 0;
    for (std::uint64_t line = 0; line < index.line_count(); ++line) {
        const ByteRange bytes = line_bytes(text, index, line);
        for (std::uint64_t i = bytes.begin; i < bytes.end; ++i) sum += static_cast<unsigned char>(text[i]);
    }
    return sum;
}

struct Fixture {
    const char* name;
    std::string bytes;
    bool first_screen_is_the_file = true;  // shown from the file's own bytes before the whole is read
};

std::vector<Fixture> fixtures() {
    const std::string text = log_text();
    std::string late_invalid = text;
    late_invalid.insert(late_invalid.size() * 3 / 4, "\xFF");
    std::string marked_invalid = "\xEF\xBB\xBF" + text;
    marked_invalid.insert(marked_invalid.size() / 2, "\xE3\x81");
    return {
        {"UTF-8", text},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text},
        {"UTF-8 with a mark and ill-formed bytes: U+FFFD from them on", marked_invalid},
        {"not UTF-8 after all, found late: decoded as the detector says", late_invalid},
        {"UTF-16LE", "\xFF\xFE" + encoded(text, "UTF-16LE"), false},
        {"UTF-16BE", "\xFE\xFF" + encoded(text, "UTF-16BE"), false},
        {"Shift_JIS", encoded(text, "SHIFT_JIS"), false},
    };
}

class TextGrowthTest : public testing::Test {
protected:
    TextDoc open(const fs::path& path, const TextReadOptions& options) {
        auto loaded = load_text_document(path, WorkPass{}, options);
        EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
        return std::move(loaded).value();
    }

    // One frame of the text view; the notices it asked for.
    std::vector<NoticeRequest> show(TextDoc& document, double time, std::vector<Key> keys = {}, float wheel = 0.0f) {
        Frame frame = ui_.make_frame(time);
        for (Key key : keys) frame.input.key_presses.push_back(KeyPress{key});
        ImGui::GetIO().MousePos = ImVec2(400.0f, 300.0f);
        ImGui::GetIO().MouseWheel = wheel;
        ui_.run_frame(frame, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            show_text_view(frame, document, remaining_view_area());
            ImGui::End();
        });
        return frame.notices;
    }

    TempFolder folder_{"text-growth"};
    HeadlessUi ui_;
};

// The first screen is there while the reader is held after its first stretch; let go, the
// reader brings the document to exactly what decoding the whole file at once gives: the same
// text, line count and line index.
TEST_F(TextGrowthTest, TheFirstScreenComesFirstAndTheWholeIsTheWholeFilesDecode) {
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        const fs::path path = folder_.write("log.txt", fixture.bytes);
        const std::string expected = decode_text(fixture.bytes);
        ReaderGate gate;
        TextDoc document = open(path, small_stretches(&gate));
        gate.wait_until_held();
        ASSERT_TRUE(grow_text_document(document, 0.0));

        ASSERT_NE(document.growth, nullptr);
        EXPECT_GT(document.line_count, 0u);
        EXPECT_LT(document.line_count, count_lines(expected));
        EXPECT_LT(document.text.size(), expected.size());
        EXPECT_EQ(document.line_count, document.layout.index.line_count());
        if (fixture.first_screen_is_the_file) {
            EXPECT_TRUE(std::string_view(fixture.bytes).substr(fixture.bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0).starts_with(document.text.view()));
        } else {
            EXPECT_TRUE(std::string_view(expected).starts_with(document.text.view()));
        }
        EXPECT_NE(text_status_text(document).find("読み込み中…"), std::string::npos);

        gate.open_below(ReaderGate::NOWHERE);
        grow_to_end(document);
        EXPECT_EQ(document.growth, nullptr);
        EXPECT_FALSE(document.layout.index.growing);
        EXPECT_EQ(document.text, expected);
        EXPECT_EQ(document.line_count, count_lines(expected));
        EXPECT_EQ(document.file_size, fixture.bytes.size());
        EXPECT_EQ(text_status_text(document).find("読み込み中…"), std::string::npos);

        TextLineIndex whole;
        build_line_index(expected, whole);
        const TextLineIndex& grown = document.layout.index;
        ASSERT_EQ(std::vector<std::uint64_t>(grown.line_starts.begin(), grown.line_starts.end()),
                  std::vector<std::uint64_t>(whole.line_starts.begin(), whole.line_starts.end()));
        for (std::size_t line = 0; line < whole.line_count(); ++line) {
            ASSERT_EQ(grown.printable_ascii[line], whole.printable_ascii[line]) << line;
            ASSERT_EQ(grown.cells_at_most[line], whole.cells_at_most[line]) << line;
        }
        EXPECT_EQ(document.watch.trouble, TextTrouble::None);
    }
}

// A short file is read at once, with no reader left running; a UTF-8 one from its own bytes.
TEST_F(TextGrowthTest, AShortFileIsWholeAtOnce) {
    const std::string text = "one\ntwo ユーザー\r\nthree";
    const fs::path path = folder_.write("short.txt", text);
    TextDoc document = open(path, TextReadOptions{});
    EXPECT_EQ(document.growth, nullptr);
    EXPECT_FALSE(document.text.in_memory());
    EXPECT_EQ(document.text, text);
    EXPECT_EQ(document.line_count, 3u);
    EXPECT_FALSE(grow_text_document(document, HUGE_VAL));
}

// A legacy file too long to detect before the first screen is shown decoded with the
// detector's answer for its start; when the whole file says otherwise, the read starts again
// and ends as decoding the whole file at once does.
TEST_F(TextGrowthTest, AStartShownWithAGuessIsDecodedAgainWithTheWholeFilesEncoding) {
    // French in windows-1252 for its first 80 KB, then Russian in windows-1251.
    std::string bytes;
    while (bytes.size() < 80 * 1024) bytes += encoded("Café crème brûlée, naïve façade.\n", "WINDOWS-1252");
    while (bytes.size() < 600 * 1024) bytes += encoded("Привет, как дела? Всё хорошо.\n", "WINDOWS-1251");
    const std::string guess = guess_legacy_encoding(std::string_view(bytes).substr(0, 64 * 1024));
    ASSERT_NE(guess, detect_legacy_encoding(bytes)) << "the fixture must fool the guess";

    const fs::path path = folder_.write("mixed.txt", bytes);
    ReaderGate gate;
    TextDoc document = open(path, small_stretches(&gate));
    gate.wait_until_held();
    grow_text_document(document, 0.05);
    EXPECT_TRUE(decode_with_encoding(bytes, guess).starts_with(document.text.view())) << "the start, as guessed";
    gate.open_below(ReaderGate::NOWHERE);
    grow_to_end(document);
    const std::string expected = decode_text(bytes);
    EXPECT_EQ(document.text, expected);
    EXPECT_EQ(document.line_count, count_lines(expected));
}

// End goes to the last line read so far and stays at the end as lines come in; scrolled up,
// the view stays where it was.
TEST_F(TextGrowthTest, EndFollowsTheGrowingText) {
    const fs::path path = folder_.write("log.txt", log_text());
    ReaderGate gate;
    TextReadOptions options = small_stretches(&gate);
    options.first_stretch_bytes = 8000;  // more than a page
    TextDoc document = open(path, options);
    show(document, 0.0);
    show(document, 0.1, {Key::End});
    const auto rows = [&] { return static_cast<double>(wrap_for(document.text, document.layout, document.layout.scroll_columns).total_rows()); };
    const double rows_before = rows();
    const double page = rows_before - document.layout.scroll.position;
    EXPECT_GT(document.layout.scroll.position, 0.0);

    // Held again a few stretches on, the reader has handed over everything before: a step
    // takes it all in.
    const std::uint64_t held_at = gate.wait_until_held();
    gate.open_below(held_at + 3 * options.stretch_bytes);
    while (gate.wait_until_held() == held_at) std::this_thread::yield();
    grow_text_document(document, 0.05);
    show(document, 0.2);
    EXPECT_GT(rows(), rows_before);
    EXPECT_DOUBLE_EQ(rows() - document.layout.scroll.position, page) << "still at the end";

    show(document, 0.3, {}, 2.0f);  // the wheel, up
    const double scrolled_to = document.layout.scroll.position;
    gate.open_below(ReaderGate::NOWHERE);
    grow_to_end(document);
    show(document, 0.4);
    EXPECT_DOUBLE_EQ(document.layout.scroll.position, scrolled_to);
    EXPECT_LT(document.layout.scroll.position, rows() - page);
}

// Stopped (another file is opened), the document keeps what was read and its reader is gone;
// destroying a document whose reader is held stops it too.
TEST_F(TextGrowthTest, AStoppedReadKeepsWhatCameSoFar) {
    const fs::path path = folder_.write("log.txt", log_text());
    ReaderGate gate;
    TextDoc document = open(path, small_stretches(&gate));
    gate.wait_until_held();
    grow_text_document(document, 0.0);
    const std::size_t lines = document.line_count;
    stop_text_growth(document);
    EXPECT_EQ(document.growth, nullptr);
    EXPECT_EQ(document.line_count, lines);
    EXPECT_FALSE(grow_text_document(document, HUGE_VAL));
    read_every_line(document);

    ReaderGate other_gate;
    { TextDoc dropped = open(path, small_stretches(&other_gate)); }
}

// The file cut short or replaced by another while the reader is held: a cut ends the text
// where the file ends and says so; a replacement is read on as the file that was opened (the
// mapping holds it) and says so. Every line can be read either way.
TEST_F(TextGrowthTest, AFileChangedWhileItIsReadIsReportedAndReadSafely) {
    struct Case {
        const char* name;
        bool replace;
        TextTrouble trouble;
        const char* notice;
    };
    const Case CASES[] = {
        {"cut short", false, TextTrouble::FileShrank, TEXT_FILE_SHRANK},
        {"replaced", true, TextTrouble::FileReplaced, TEXT_FILE_REPLACED},
    };
    const std::string text = log_text();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_.write("log.txt", text);
        ReaderGate gate;
        TextDoc document = open(path, small_stretches(&gate));
        gate.wait_until_held();
        if (c.replace) {
            fs::rename(folder_.write("other.txt", "another file\n"), path);
        } else {
            fs::resize_file(path, text.size() / 3);
        }
        gate.open_below(ReaderGate::NOWHERE);
        grow_to_end(document);
        EXPECT_EQ(document.watch.trouble, c.trouble);
        if (c.replace) {
            EXPECT_EQ(document.text, text);
        } else {
            EXPECT_LE(document.text.size(), text.size() / 3);
            EXPECT_TRUE(std::string_view(text).starts_with(document.text.view()));
        }
        read_every_line(document);
        const std::vector<NoticeRequest> notices = show(document, 0.0);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text, c.notice);
        EXPECT_TRUE(show(document, 5.0).empty()) << "told once";
    }
}

// Whole and open, the file is cut to nothing under the mapping, then another takes its name:
// every line still reads (the lost pages as zeros), and the view says so once it looks.
TEST_F(TextGrowthTest, AFileCutShortWhileOpenIsReadSafelyAndReported) {
    const std::string text = log_text();
    const fs::path path = folder_.write("log.txt", text);
    TextDoc document = open(path, small_stretches(nullptr));
    grow_to_end(document);
    ASSERT_FALSE(document.text.in_memory());
    EXPECT_TRUE(show(document, 0.0).empty());

    fs::resize_file(path, 0);
    read_every_line(document);
    std::size_t zeros = 0;
    for (const char byte : document.text.view()) zeros += byte == '\0';
    EXPECT_GT(zeros, text.size() / 2);
    EXPECT_TRUE(document.text.pages_lost());
    const std::vector<NoticeRequest> notices = show(document, 1.0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, TEXT_FILE_SHRANK);

    const fs::path second = folder_.write("second.txt", text);
    TextDoc other = open(second, small_stretches(nullptr));
    grow_to_end(other);
    EXPECT_TRUE(show(other, 0.0).empty());
    fs::rename(folder_.write("new.txt", "new\n"), second);
    EXPECT_TRUE(show(other, 0.5).empty());  // not looked at again within a second
    const std::vector<NoticeRequest> later = show(other, 1.5);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, TEXT_FILE_REPLACED);
    EXPECT_EQ(other.text, text);
}

}  // namespace
