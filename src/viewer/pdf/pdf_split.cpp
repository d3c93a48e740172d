/*
 * Splits a PDF into one file per page with the engine process that PdfToolRun drives. The
 * constructor opens the output folder; after that the base class hands each chunk of bytes to
 * take_output and calls end_output when a page is whole, which moves the pending file to its final
 * name. Pages must arrive in order, because the number of names in written_ decides which page is
 * next. A failure drops only the page in progress, while a cancel also removes the finished ones.
 */
#include "viewer/pdf/pdf_split.h"

#include <system_error>
#include <vector>

#include "core/texts.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "viewer/pdf/engine_protocol.h"
#include "viewer/pending_output.h"

namespace fs = std::filesystem;

namespace {

class SplitRun final : public PdfToolRun {
public:
    explicit SplitRun(const PdfDoc& document)
        : PdfToolRun(document.path, document.page_count(), FrameWriter(EngineMessage::Split).u16(document.rotation).u32(static_cast<std::uint32_t>(document.page_count())).finish(),
                     SPLITTING_PROGRESS),
          stem_(platform::file_stem_or(document.path, "page")), count_(document.page_count()) {
        const std::string folder_name = platform::file_stem_or(document.path, "output") + "_pages";
        const fs::path folder_path = platform::folder_of(document.path) / platform::path_from_utf8(folder_name);
        std::error_code error;
        // Must be asked before the folder is opened, since the name exists afterwards.
        // symlink_status does not follow links, so even a dangling link counts as already there.
        made_folder_ = !fs::exists(fs::symlink_status(folder_path, error));
        // Held open from here on, and never a link: every page lands in this folder, not in one
        // a link planted under its name points to.
        auto folder = platform::open_output_folder(folder_path, platform::FolderLink::Refuse, true);
        if (!folder) {
            fail_early(folder.error());
            return;
        }
        folder_.emplace(std::move(folder.value()));
    }

private:
    // One-based, for messages: with 4 pages written, the page in progress is "5".
    std::string page_number() const { return std::to_string(written_.size() + 1); }

    Status take_output(std::span<const std::uint8_t> bytes) override {
        if (!folder_) return Status::failure(page_number() + PDF_PAGE_SAVE_FAILED);
        // A page's first bytes create its file and later chunks are appended to it, until
        // end_output clears page_.
        if (!page_) {
            const fs::path name = platform::path_from_utf8(split_page_file_name(stem_, written_.size() + 1, count_));
            // Written beside the target first: a failed save never leaves a torn copy in place
            // of a page file from an earlier run.
            auto output = PendingOutput::create_in(*folder_, name);
            if (!output) return Status::failure(page_number() + PDF_PAGE_SAVE_FAILED + output.error());
            page_.emplace(std::move(output.value()));
            page_name_ = name;
        }
        if (Status written = page_->file().write(bytes.data(), bytes.size()); !written)
            return Status::failure(page_number() + PDF_PAGE_SAVE_FAILED + written.error());
        return success();
    }

    Status end_output(std::uint32_t page) override {
        // The engine counts from 0, so page 4 must end when exactly four names are written. An end
        // out of order, or for a page that sent no bytes, fails the run.
        if (!page_ || page != written_.size()) return Status::failure(page_number() + PDF_PAGE_SAVE_FAILED);
        if (Status kept = page_->commit(); !kept) return Status::failure(page_number() + PDF_PAGE_SAVE_FAILED + kept.error());
        page_.reset();
        // Recorded only after the commit, so discard removes no file that this run did not put in
        // place.
        written_.push_back(page_name_);
        return success();
    }

    ToolOutcome finish() override {
        const std::string shown = platform::path_display_text(folder_->path().filename());
        return tool_success(SPLIT_DONE + shown + SPLIT_DONE_IN + std::to_string(written_.size()) + SPLIT_DONE_END);
    }

    void abandon() override { page_.reset(); }

    // The pages this run wrote go, and the folder with them when this run made it.
    void discard() override {
        // Dropped first, so that its temporary does not keep the folder from being empty below.
        page_.reset();
        if (!folder_) return;
        for (const fs::path& name : written_) static_cast<void>(platform::remove_file_in(*folder_, name));
        written_.clear();
        if (made_folder_) {
            std::error_code error;
            fs::remove(folder_->path(), error);  // only an empty folder is removed
        }
    }

    std::string stem_;
    std::size_t count_ = 0;
    bool made_folder_ = false;
    std::optional<platform::OutputFolder> folder_;
    std::optional<PendingOutput> page_;
    fs::path page_name_;
    std::vector<fs::path> written_;
};

}  // namespace

std::string split_page_file_name(std::string_view stem, std::size_t number, std::size_t count) {
    // With a count of 120 the width is 3 and page 7 becomes "_p007"; with a count of 5 the minimum
    // of two digits gives "_p07".
    const std::size_t width = std::max<std::size_t>(std::to_string(count).size(), 2);
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return std::string(stem) + "_p" + digits + ".pdf";
}

std::unique_ptr<ToolWork> start_pdf_split(const PdfDoc& document) { return std::make_unique<SplitRun>(document); }

ToolOutcome split_pdf(const PdfDoc& document) { return run_tool_work(*start_pdf_split(document)); }
