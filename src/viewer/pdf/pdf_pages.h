#pragma once
// The pages of an open PDF as the viewer has them: rendered on demand by the document's
// engine process (engine_client.h), one request at a time, the page wanted now first and its
// neighbours after it, and kept in a cache bounded by memory (least recently used out). A
// page the engine could not render, in its time or memory or at all, is a placeholder that
// says why; an engine process that overruns is ended and a fresh one takes the next page.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/pixel_image.h"
#include "toolkit/gpu_texture.h"
#include "viewer/pdf/engine_client.h"
#include "viewer/pdf/pdf_page_text.h"

// Pixels and textures of rendered pages kept at most; the pages shown and wanted are kept
// even beyond it.
inline constexpr std::uint64_t PDF_PAGE_CACHE_BYTES = std::uint64_t{160} << 20;

// How long past its own time bound a page may keep the engine before the process is ended:
// the engine stops itself only between rendering steps, not while it parses or allocates.
inline constexpr double PDF_ENGINE_GRACE_SECONDS = 1.5;

// Page texts kept at most (least recently used out): enough for a long manual's texts, whose
// matches the find bar keeps apart from them.
inline constexpr std::uint64_t PDF_TEXT_CACHE_BYTES = std::uint64_t{48} << 20;

struct PageSize {
    float width = 0.0f;  // PDF points
    float height = 0.0f;
};

struct CachedPage {
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0;
    PixelImage pixels;                    // until uploaded (then empty)
    std::optional<TiledTexture> texture;  // unturned: the view turns it as it draws
    std::string placeholder;              // why the page shows no content; empty for a rendered page
    std::uint64_t last_use = 0;
};

class PdfPages {
public:
    // `client`'s process has `path` open (sent Open with `max_pages`, answered Opened): the
    // document shows `pages` of the file's `file_pages`; their sizes come in Sizes frames.
    PdfPages(std::filesystem::path path, std::unique_ptr<EngineClient> client, std::size_t file_pages, std::size_t pages,
             std::size_t max_pages);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    // Takes in what the engine sent, ends a process that overran the page in work, and asks
    // for the next wanted page not here yet.
    void pump();

    // The clock deadlines are kept on (seconds; a steady clock unless a test sets its own).
    void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

    // Waits (off the GUI thread, or at load) until page `index` is here or `seconds` have passed.
    void settle(std::size_t index, double seconds);
    // Waits until every page's size is known or `seconds` have passed.
    void settle_sizes(double seconds);

    // Takes in a Sizes frame: the next pages' sizes, and where the document ends when the
    // engine could not read a page. False for a frame that makes no sense.
    bool take_sizes(FrameReader& reader);
    std::size_t known_sizes() const { return known_sizes_; }

    // The pages wanted, most wanted first (the page shown, then its neighbours).
    void want(std::vector<std::size_t> pages);

    // Page `index` if it is here (rendered or a placeholder), marked as just used.
    CachedPage* page(std::size_t index);

    // The texts wanted, asked for once no wanted page waits to be rendered: the page shown
    // (for selection and highlights) and the page a search reads next. None: not wanted.
    void want_shown_text(std::optional<std::size_t> page) { shown_text_ = page; }
    void want_searched_text(std::optional<std::size_t> page) { searched_text_ = page; }
    // Page `index`'s text if it is here, marked as just used.
    const PdfPageText* text(std::size_t index);
    // Waits up to `seconds` for the engine's next answer and takes it in (the find bar's
    // search, within the frame's work time).
    void wait(double seconds);
    std::size_t cached_texts() const { return texts_.size(); }

    // Whether the engine is at work on a page: the view keeps drawing to see it arrive.
    bool busy() const { return in_work_.has_value() || reopening_; }

    // A notice since the last call: a page that became a placeholder ("{n}ページ目: {why}"),
    // or the document cut short at a page whose size the engine could not read.
    std::optional<std::string> take_notice();

    std::size_t page_count() const { return sizes_.size(); }
    const PageSize& size(std::size_t index) const { return sizes_[index]; }
    // The pixel size page `index` is shown at, rendered or not (a page whose size is not
    // known yet is taken to be as large as the first).
    std::pair<std::uint32_t, std::uint32_t> shown_pixels(std::size_t index) const;

    std::uint64_t cached_bytes() const { return cached_bytes_; }
    std::size_t cached_pages() const { return cache_.size(); }
    EngineClient& client() { return *client_; }

private:
    void take(EngineEvent event);
    void take_rendered(EngineFrame&& frame);
    void place_placeholder(std::size_t index, std::uint32_t width, std::uint32_t height, std::string reason);
    void ask_for_next();
    void engine_ended(const std::string& reason);
    void evict_beyond_budget();
    void take_text(const EngineFrame& frame);
    void place_text(std::size_t index, PdfPageText text);
    bool open_if_needed();
    std::optional<std::size_t> next_text() const;
    void end_at(std::size_t count, const std::string& reason);

    std::filesystem::path path_;
    std::unique_ptr<EngineClient> client_;
    std::vector<PageSize> sizes_;
    std::size_t known_sizes_ = 0;
    std::size_t file_pages_ = 0;
    std::size_t max_pages_ = 0;  // as the document was opened with
    std::map<std::size_t, CachedPage> cache_;
    std::uint64_t cached_bytes_ = 0;
    std::uint64_t uses_ = 0;
    std::vector<std::size_t> wanted_;
    std::optional<std::size_t> in_work_;
    bool in_work_is_text_ = false;  // in_work_ is a page whose text was asked for
    struct CachedText {
        PdfPageText text;
        std::uint64_t last_use = 0;
    };
    std::map<std::size_t, CachedText> texts_;
    std::uint64_t text_bytes_ = 0;
    std::optional<std::size_t> shown_text_;
    std::optional<std::size_t> searched_text_;
    double deadline_ = 0.0;
    std::function<double()> clock_;
    bool reopening_ = false;       // Open sent to a fresh process, not answered yet
    std::string reopen_failure;    // the file could not be opened again: every page left says this
    std::vector<std::string> notices_;
};
