/*
 * Keeps the rendered pages, texts and sizes of one open PDF, and fills them from an engine process
 * that is given one page request at a time. pump() drives it: it takes in the answers, gives up
 * overdue work and sends the next request through ask_for_next(). in_work_ holds the page asked
 * for and in_work_is_text_ tells a text from a render; answers are checked against both. A page
 * that fails gets a placeholder or an empty text, so the rest of the document goes on. After a
 * stop, the next request starts a fresh process.
 */
#include "viewer/pdf/pdf_pages.h"

#include <algorithm>
#include <chrono>

#include "core/texts.h"
#include "viewer/pdf/page_render.h"

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Widened before multiplying: 40000 by 40000 pixels at 4 bytes is 6.4 billion, past what 32 bits
// hold.
std::uint64_t page_bytes(std::uint32_t width, std::uint32_t height) { return std::uint64_t{width} * height * 4; }

}  // namespace

PdfPages::PdfPages(std::filesystem::path path, std::unique_ptr<EngineClient> client, std::size_t file_pages, std::size_t pages,
                   std::size_t max_pages)
    : path_(std::move(path)), client_(std::move(client)), sizes_(pages), file_pages_(file_pages), max_pages_(max_pages),
      clock_(steady_seconds) {}

PdfPages::~PdfPages() = default;

// A page in the cache keeps its own pixel size. Otherwise the size is fitted from the page's
// points, borrowing page 0's while its own has not arrived.
std::pair<std::uint32_t, std::uint32_t> PdfPages::shown_pixels(std::size_t index) const {
    if (const auto found = cache_.find(index); found != cache_.end()) return {found->second.width, found->second.height};
    const PageSize& points = index < known_sizes_ ? sizes_[index] : sizes_[0];
    const RenderSize size = pdf_fitted_render_size(points.width, points.height, PDF_SHOWN_PAGE_BYTES);
    return {static_cast<std::uint32_t>(std::max(size.width, 0)), static_cast<std::uint32_t>(std::max(size.height, 0))};
}

// The order matters: ask_for_next takes the first listed page not in the cache. Listed pages are
// also spared by evict_beyond_budget.
void PdfPages::want(std::vector<std::size_t> pages) {
    std::erase_if(pages, [&](std::size_t page) { return page >= sizes_.size(); });
    wanted_ = std::move(pages);
}

// Looking a page up marks it as used. Do not hold the pointer across a pump, which may evict the
// entry.
CachedPage* PdfPages::page(std::size_t index) {
    const auto found = cache_.find(index);
    if (found == cache_.end()) return nullptr;
    found->second.last_use = ++uses_;
    return &found->second;
}

std::optional<std::string> PdfPages::take_notice() {
    if (notices_.empty()) return std::nullopt;
    std::string notice = std::move(notices_.front());
    notices_.erase(notices_.begin());
    return notice;
}

void PdfPages::pump() {
    // Answers already queued are taken before the deadline is judged, so a page that has come in
    // is not given up.
    const double now = clock_();
    while (std::optional<EngineEvent> event = client_->poll()) take(std::move(*event));
    if (in_work_ && now > deadline_) {
        // Stuck where the engine cannot pause (parsing, a huge allocation): end the process.
        client_->stop();
        const std::size_t index = *in_work_;
        in_work_.reset();
        reopening_ = false;
        if (in_work_is_text_) {
            place_text(index, PdfPageText{});  // the page has no text to find
        } else {
            const auto [width, height] = shown_pixels(index);
            place_placeholder(index, width, height, PDF_PAGE_TIME_TEXT);
        }
    }
    // Comes last because the steps above may have freed in_work_ for the next request.
    ask_for_next();
}

// Replaces the wanted list with this one page. A placeholder also fills the cache, so a failed
// page ends the loop as a rendered one does.
void PdfPages::settle(std::size_t index, double seconds) {
    const double end = clock_() + seconds;
    want({index});
    pump();
    while (!cache_.contains(index) && busy()) {
        const double left = end - clock_();
        if (left <= 0.0) break;
        if (std::optional<EngineEvent> event = client_->wait(std::clamp(deadline_ - clock_(), 0.001, left))) take(std::move(*event));
        pump();
    }
}

// Takes events without pumping, so no new request goes out and no page deadline is enforced here.
void PdfPages::settle_sizes(double seconds) {
    const double end = clock_() + seconds;
    while (known_sizes_ < sizes_.size() && client_->running()) {
        const double left = end - clock_();
        if (left <= 0.0) break;
        if (std::optional<EngineEvent> event = client_->wait(left)) take(std::move(*event));
    }
}

bool PdfPages::take_sizes(FrameReader& reader) {
    const std::uint32_t first = reader.u32();
    const std::uint32_t count = reader.u32();
    // The sizes must join up with those known: with 10 pages and 4 known, first 4 and count 6 fit,
    // while first 5 leaves a gap and count 7 runs past the end. This also bounds the allocation
    // below.
    if (!reader.ok() || first > known_sizes_ || count > sizes_.size() - std::min<std::size_t>(first, sizes_.size())) return false;
    std::vector<PageSize> sizes(count);
    for (PageSize& size : sizes) size = PageSize{reader.f32(), reader.f32()};
    const std::string cut_reason = reader.text();
    if (!reader.ok() || !reader.at_end()) return false;
    if (first < known_sizes_) return true;  // a fresh engine telling them again
    std::copy(sizes.begin(), sizes.end(), sizes_.begin() + static_cast<std::ptrdiff_t>(first));
    known_sizes_ = first + count;
    if (!cut_reason.empty()) end_at(known_sizes_, cut_reason);
    return true;
}

void PdfPages::take(EngineEvent event) {
    if (event.ended) return engine_ended(PDF_ENGINE_ENDED_TEXT);
    FrameReader reader(event.frame.payload);
    switch (event.frame.type) {
        case EngineMessage::Sizes:
            if (!take_sizes(reader)) engine_ended(PDF_ENGINE_ENDED_TEXT);
            return;
        case EngineMessage::Opened:
            reopening_ = false;
            return;
        case EngineMessage::Failed: {
            reader.i32();
            std::string reason = PDF_LOAD_FAILED + reader.text();
            if (reopening_) {
                // The file is gone or changed beyond opening: what is here stays, the rest says why.
                reopen_failure = std::move(reason);
                // in_work_ stays set: the request sent after Open is still unanswered, and its own
                // answer or deadline settles it.
                reopening_ = false;
                return;
            }
            if (!in_work_) return;
            const std::size_t index = *in_work_;
            in_work_.reset();
            if (in_work_is_text_) return place_text(index, PdfPageText{});
            const auto [width, height] = shown_pixels(index);
            return place_placeholder(index, width, height, reopen_failure.empty() ? std::move(reason) : reopen_failure);
        }
        case EngineMessage::Rendered: return take_rendered(std::move(event.frame));
        case EngineMessage::PageText: return take_text(event.frame);
        case EngineMessage::PageStopped: {
            const std::uint32_t index = reader.u32();
            const auto stop = static_cast<PageStop>(reader.u8());
            // These two numbers are not used, but reading them lets ok() fail on a frame that
            // lacks them.
            reader.u32();
            reader.u32();
            if (!reader.ok() || !in_work_ || in_work_is_text_ || index != *in_work_) return engine_ended(PDF_ENGINE_ENDED_TEXT);
            in_work_.reset();
            const auto [width, height] = shown_pixels(index);
            return place_placeholder(index, width, height, stop == PageStop::Memory ? PDF_MEMORY_TEXT : PDF_PAGE_TIME_TEXT);
        }
        case EngineMessage::PageFailed: {
            const std::uint32_t index = reader.u32();
            std::string reason = reader.text();
            if (!reader.ok() || !in_work_ || in_work_is_text_ || index != *in_work_) return engine_ended(PDF_ENGINE_ENDED_TEXT);
            in_work_.reset();
            const auto [width, height] = shown_pixels(index);
            return place_placeholder(index, width, height, std::move(reason));
        }
        default: return engine_ended(PDF_ENGINE_ENDED_TEXT);
    }
}

// A page's pixels, checked against what was asked and what its size allows. They stay in the
// buffer the reader thread filled: the GUI thread copies none of them.
void PdfPages::take_rendered(EngineFrame&& frame) {
    std::optional<RenderedFrame> rendered = take_rendered_frame(std::move(frame));
    const bool expected = rendered && in_work_ && !in_work_is_text_ && rendered->page == *in_work_ && rendered->image.width > 0 &&
                          rendered->image.height > 0 && rendered->image.pixels.size() <= PDF_SHOWN_PAGE_BYTES;
    if (!expected) return engine_ended(PDF_ENGINE_ENDED_TEXT);
    in_work_.reset();
    CachedPage page;
    page.width = rendered->image.width;
    page.height = rendered->image.height;
    page.pixels = std::move(rendered->image);
    page.last_use = ++uses_;
    // Nothing has to be subtracted for an old entry, as renders are asked for pages not in cache_.
    cached_bytes_ += page_bytes(page.width, page.height);
    cache_[rendered->page] = std::move(page);
    evict_beyond_budget();
}

// The placeholder goes in the cache like a rendered page, so the page is not asked for again, yet
// it is not counted in cached_bytes_.
void PdfPages::place_placeholder(std::size_t index, std::uint32_t width, std::uint32_t height, std::string reason) {
    notices_.push_back(std::to_string(index + 1) + PDF_PAGE_NOTICE_SEPARATOR + reason);
    CachedPage page;
    page.width = width;
    page.height = height;
    page.placeholder = std::move(reason);
    page.last_use = ++uses_;
    cache_[index] = std::move(page);
}

// What the user reads about a document cut short at zero-based page `failed_index`.
std::string cut_short_notice(std::size_t failed_index, std::size_t page_count, const std::string& reason) {
    // failed_index is also the number of pages kept: 4 keeps pages 1 to 4 and names page 5 as the
    // one that failed.
    const std::string kept = failed_index == 1 ? PDF_CUT_SHORT_FIRST_ONLY
                                               : PDF_CUT_SHORT_FIRST_TO + std::to_string(failed_index) + PDF_CUT_SHORT_PAGES;
    return std::to_string(failed_index + 1) + PDF_CUT_SHORT + reason + PDF_CUT_SHORT_TOTAL + std::to_string(page_count) +
           PDF_PAGES_OF + kept + PDF_CUT_SHORT_END;
}

void PdfPages::end_at(std::size_t count, const std::string& reason) {
    if (count > 0) notices_.push_back(cut_short_notice(count, file_pages_, reason));
    sizes_.resize(count);
    std::erase_if(wanted_, [&](std::size_t page) { return page >= count; });
    for (auto it = cache_.lower_bound(count); it != cache_.end();) {
        // Placeholders were not counted when placed, so nothing comes off for them.
        cached_bytes_ -= page_bytes(it->second.width, it->second.height) * (it->second.placeholder.empty() ? 1 : 0);
        it = cache_.erase(it);
    }
}

// Stops the process and settles the request in work with a placeholder or an empty text; otherwise
// the same page would be asked for again and could end one process after another. With no request
// in work nothing is placed.
void PdfPages::engine_ended(const std::string& reason) {
    client_->stop();
    reopening_ = false;
    if (!in_work_) return;
    const std::size_t index = *in_work_;
    in_work_.reset();
    if (in_work_is_text_) return place_text(index, PdfPageText{});  // the page has no text to find
    const auto [width, height] = shown_pixels(index);
    place_placeholder(index, width, height, reason);
}

// A fresh process knows no document yet: it is sent Open first. False when it cannot be.
bool PdfPages::open_if_needed() {
    if (client_->running()) return true;
    const std::string utf8 = reinterpret_cast<const char*>(path_.u8string().c_str());
    if (!client_->send(FrameWriter(EngineMessage::Open).text(utf8).u32(static_cast<std::uint32_t>(max_pages_)).finish())) return false;
    // Until Opened or Failed arrives, this gives the deadline extra time and makes take read a
    // Failed as the file's, not the page's.
    reopening_ = true;
    return true;
}

// The shown page's text goes before the searched one. An index that end_at has cut off is passed
// over.
std::optional<std::size_t> PdfPages::next_text() const {
    for (const std::optional<std::size_t>& page : {shown_text_, searched_text_})
        if (page && *page < sizes_.size() && !texts_.contains(*page)) return page;
    return std::nullopt;
}

void PdfPages::ask_for_next() {
    if (busy()) return;
    const auto next = std::find_if(wanted_.begin(), wanted_.end(), [&](std::size_t page) { return !cache_.contains(page); });
    if (next == wanted_.end()) {
        // Renders first: a search reads the texts in between, never keeping the page shown waiting.
        const std::optional<std::size_t> text = next_text();
        if (!text) return;
        // Once a reopen has failed no process is started: the empty text lets a search move on.
        if (!reopen_failure.empty()) return place_text(*text, PdfPageText{});
        // Set before sending, so that engine_ended finds the page and places an empty text if the
        // send fails.
        in_work_ = *text;
        in_work_is_text_ = true;
        if (!open_if_needed() || !client_->send(FrameWriter(EngineMessage::Text).u32(static_cast<std::uint32_t>(*text)).finish()))
            return engine_ended(PDF_ENGINE_ENDED_TEXT);
        // reopening_ is read after open_if_needed may have set it: a fresh process gets
        // PDF_PAGE_SECONDS twice plus the grace.
        deadline_ = clock_() + PDF_PAGE_SECONDS + PDF_ENGINE_GRACE_SECONDS + (reopening_ ? PDF_PAGE_SECONDS : 0.0);
        return;
    }
    const std::size_t index = *next;
    in_work_is_text_ = false;
    if (!reopen_failure.empty()) {
        const auto [width, height] = shown_pixels(index);
        return place_placeholder(index, width, height, reopen_failure);
    }
    if (!open_if_needed()) return engine_ended(PDF_ENGINE_ENDED_TEXT);
    if (!client_->send(FrameWriter(EngineMessage::Render).u32(static_cast<std::uint32_t>(index)).u64(PDF_SHOWN_PAGE_BYTES).finish())) {
        // engine_ended places a placeholder just for the page in in_work_, so it is set although
        // the send failed.
        in_work_ = index;
        return engine_ended(PDF_ENGINE_ENDED_TEXT);
    }
    in_work_ = index;
    // The reopen, the engine's own bound and the grace past it.
    deadline_ = clock_() + PDF_PAGE_SECONDS + PDF_ENGINE_GRACE_SECONDS + (reopening_ ? PDF_PAGE_SECONDS : 0.0);
}

void PdfPages::evict_beyond_budget() {
    while (cached_bytes_ > PDF_PAGE_CACHE_BYTES) {
        auto oldest = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            // Wanted pages stay, or they would be asked for again at once; placeholders hold no
            // counted bytes, so dropping them gains nothing. The cache may therefore remain above
            // its bound.
            const bool evictable = it->second.placeholder.empty() &&
                                   std::find(wanted_.begin(), wanted_.end(), it->first) == wanted_.end();
            if (evictable && (oldest == cache_.end() || it->second.last_use < oldest->second.last_use)) oldest = it;
        }
        if (oldest == cache_.end()) return;
        cached_bytes_ -= page_bytes(oldest->second.width, oldest->second.height);
        cache_.erase(oldest);
    }
}

// Null means the text is not here; a page with nothing to find gives an empty text instead.
const PdfPageText* PdfPages::text(std::size_t index) {
    const auto found = texts_.find(index);
    if (found == texts_.end()) return nullptr;
    found->second.last_use = ++uses_;
    return &found->second.text;
}

// When idle it pumps and returns without waiting, so the caller's next call is the one that waits
// for the answer.
void PdfPages::wait(double seconds) {
    if (!busy()) return pump();
    // Waiting stops at the request's deadline, so that a following pump can end a stuck process.
    if (std::optional<EngineEvent> event = client_->wait(std::max(0.0, std::min(seconds, deadline_ - clock_())))) take(std::move(*event));
    pump();
}

// A page's text, checked against what was asked.
void PdfPages::take_text(const EngineFrame& frame) {
    std::optional<PdfPageText> text = read_page_text_frame(frame.payload);
    if (!text || !in_work_ || !in_work_is_text_ || text->page != *in_work_) return engine_ended(PDF_ENGINE_ENDED_TEXT);
    in_work_.reset();
    place_text(text->page, std::move(*text));
}

void PdfPages::place_text(std::size_t index, PdfPageText text) {
    // An empty PdfPageText comes in as page 0, so the index is written over it.
    text.page = static_cast<std::uint32_t>(index);
    if (const auto old = texts_.find(index); old != texts_.end()) {
        text_bytes_ -= old->second.text.bytes();
        texts_.erase(old);
    }
    text_bytes_ += text.bytes();
    texts_[index] = CachedText{std::move(text), ++uses_};
    // The newest text has the highest last_use and one entry is kept, so it survives even when
    // larger than the bound; otherwise search_pages would ask for it over and over.
    while (text_bytes_ > PDF_TEXT_CACHE_BYTES && texts_.size() > 1) {
        auto oldest = texts_.begin();
        for (auto it = texts_.begin(); it != texts_.end(); ++it)
            if (it->second.last_use < oldest->second.last_use) oldest = it;
        text_bytes_ -= oldest->second.text.bytes();
        texts_.erase(oldest);
    }
}
