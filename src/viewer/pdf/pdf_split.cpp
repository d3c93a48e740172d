#include "viewer/pdf/pdf_split.h"

#include "core/texts.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"
#include "viewer/pending_output.h"

namespace fs = std::filesystem;

namespace {

int quarter_turns(unsigned degrees) {
    switch (degrees) {
        case 90: return 1;
        case 180: return 2;
        case 270: return 3;
        default: return 0;
    }
}

// Copies page `index` of `source` into a new document turned by `rotation` and writes it as
// `name` in `folder`. The error is the whole failure text.
Status write_single_page(const PdfEngine& engine, const PdfEngineDocument& source, int index, std::uint16_t rotation,
                         const platform::OutputFolder& folder, const fs::path& name) {
    const PdfApi& api = engine.api();
    const std::string number = std::to_string(index + 1);
    const std::unique_ptr<PdfEngineDocument> single = PdfEngineDocument::create(engine);
    if (!single) return Status::failure(PDF_CREATE_FAILED + engine.last_error());
    if (!api.FPDF_ImportPagesByIndex(single->handle(), source.handle(), &index, 1, 0))
        return Status::failure(number + PDF_PAGE_COPY_FAILED + engine.last_error());

    if (rotation != 0) {
        PdfPagePtr page = load_pdf_page(engine, single->handle(), 0);
        if (!page) return Status::failure(number + PDF_PAGE_GET_FAILED + engine.last_error());
        const int turns = api.FPDFPage_GetRotation(page.get());
        if (turns < 0 || turns > 3) return Status::failure(engine.last_error());
        api.FPDFPage_SetRotation(page.get(), quarter_turns((static_cast<unsigned>(turns) * 90u + rotation) % 360u));
    }

    // Written beside the target first: a failed save never leaves a torn copy in place of a
    // page file from an earlier run.
    auto output = PendingOutput::create_in(folder, name);
    if (!output) return Status::failure(number + PDF_PAGE_SAVE_FAILED + output.error());
    if (Status saved = save_pdf_copy(engine, single->handle(), output.value().file()); !saved)
        return Status::failure(number + PDF_PAGE_SAVE_FAILED + saved.error());
    if (Status kept = output.value().commit(); !kept)
        return Status::failure(number + PDF_PAGE_SAVE_FAILED + kept.error());
    return success();
}

}  // namespace

std::string split_page_file_name(std::string_view stem, std::size_t number, std::size_t count) {
    const std::size_t width = std::max<std::size_t>(std::to_string(count).size(), 2);
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return std::string(stem) + "_p" + digits + ".pdf";
}

ToolOutcome split_pdf(const PdfDoc& document) {
    auto bound = bind_pdf_engine();
    if (!bound) return tool_failure(bound.error());
    const PdfEngine& engine = *bound.value();

    if (!platform::native_to_utf8(document.path.native())) return tool_failure(INVALID_PATH_CHARACTERS);
    PdfOpenResult opened = PdfEngineDocument::open(engine, document.path);
    if (!opened.document) return tool_failure(PDF_LOAD_FAILED + opened.error);

    const std::string folder_name = platform::file_stem_or(document.path, "output") + "_pages";
    // Held open from here on, and never a link: every page lands in this folder, not in one
    // a link planted under its name points to.
    auto folder = platform::open_output_folder(platform::folder_of(document.path) / platform::path_from_utf8(folder_name),
                                               platform::FolderLink::Refuse, true);
    if (!folder) return tool_failure(folder.error());

    const std::string stem = platform::file_stem_or(document.path, "page");
    const std::size_t count = document.pages.size();
    for (std::size_t index = 0; index < count; ++index) {
        const fs::path name = platform::path_from_utf8(split_page_file_name(stem, index + 1, count));
        if (Status written = write_single_page(engine, *opened.document, static_cast<int>(index), document.rotation,
                                               folder.value(), name);
            !written)
            return tool_failure(written.error());
    }
    return tool_success(SPLIT_DONE + platform::path_display_text(folder.value().path().filename()) + SPLIT_DONE_IN +
                        std::to_string(count) + SPLIT_DONE_END);
}
