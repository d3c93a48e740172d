/*
 * Opens, creates and saves documents through the entry points of a bound engine. For a file on
 * disk, open() checks the path, measures the length and hands the engine a callback, read_block,
 * that pulls blocks from the open stream as they are needed. Both open() and create() end in
 * attach_forms(), which decides whether form() is null. Saving runs the other way: the engine
 * pushes blocks into a FileWriter, which passes them to the new file and keeps the first failure
 * for save_pdf_copy to report.
 */
#include "viewer/pdf/pdf_engine_document.h"

#include <cerrno>
#include <limits>
#include <new>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

// Null when the engine refuses the page; unique_ptr skips its deleter on null, so the closer is
// not called then.
PdfPagePtr load_pdf_page(const PdfEngine& engine, FPDF_DOCUMENT document, int index) {
    return PdfPagePtr(engine.api().FPDF_LoadPage(document, index), PdfPageCloser{engine.api().FPDF_ClosePage});
}

PdfPagePtr new_pdf_page(const PdfEngine& engine, FPDF_DOCUMENT document, int index, double width, double height) {
    return PdfPagePtr(engine.api().FPDFPage_New(document, index, width, height),
                      PdfPageCloser{engine.api().FPDF_ClosePage});
}

PdfOpenResult PdfEngineDocument::open(const PdfEngine& engine, const fs::path& path) {
    PdfOpenResult result;
    // Only regular files: opening a FIFO would block, and a directory has nothing to read.
    std::error_code status_error;
    const auto status = fs::status(path, status_error);
    if (status_error) {
        result.error = platform::error_code_text(status_error);
        return result;
    }
    if (!fs::is_regular_file(status)) {
        result.error = platform::errno_text(fs::is_directory(status) ? EISDIR : EINVAL);
        return result;
    }

    // Built on the heap before the engine sees it, because m_Param holds this address for as long
    // as the engine reads. Moving the unique_ptr into the result leaves the object where it is.
    std::unique_ptr<PdfEngineDocument> document(new PdfEngineDocument(engine));
    // Successful calls need not reset errno, so a value left by earlier work is cleared first.
    errno = 0;
    document->file_.open(path, std::ios::binary);
    if (!document->file_) {
        result.error = platform::last_io_error_text();
        return result;
    }
    document->file_.seekg(0, std::ios::end);
    const std::streamoff length = document->file_.tellg();
    // tellg gives -1 when the stream has failed, so this catches a failed seek as well.
    if (length < 0) {
        result.error = platform::last_io_error_text();
        return result;
    }
    // The engine takes the length as an unsigned long, 32 bits on Windows.
    if (static_cast<std::uint64_t>(length) > std::numeric_limits<unsigned long>::max()) {
        result.error = platform::errno_text(EFBIG);
        return result;
    }
    document->file_length_ = static_cast<std::uint64_t>(length);
    document->access_.m_FileLen = static_cast<unsigned long>(length);
    document->access_.m_GetBlock = &PdfEngineDocument::read_block;
    document->access_.m_Param = document.get();

    document->document_ = engine.api().FPDF_LoadCustomDocument(&document->access_, nullptr);
    if (document->document_ == nullptr) {
        // Read straight after the failed load, before another engine call can replace the code.
        result.engine_error = engine.last_error_code();
        result.error = pdf_error_description(result.engine_error);
        return result;
    }
    document->attach_forms();
    result.document = std::move(document);
    return result;
}

std::unique_ptr<PdfEngineDocument> PdfEngineDocument::create(const PdfEngine& engine) {
    std::unique_ptr<PdfEngineDocument> document(new PdfEngineDocument(engine));
    document->document_ = engine.api().FPDF_CreateNewDocument();
    if (document->document_ == nullptr) return nullptr;
    document->attach_forms();
    return document;
}

void PdfEngineDocument::attach_forms() {
    form_info_ = FPDF_FORMFILLINFO{};
    form_info_.version = 1;
    // The engine keeps the pointer to this record until the environment is exited, hence a member
    // and not a local.
    form_ = engine_.api().FPDFDOC_InitFormFillEnvironment(document_, &form_info_);
    if (form_ != nullptr && engine_.api().FPDF_GetFormType(document_) == 0) {
        engine_.api().FPDFDOC_ExitFormFillEnvironment(form_);
        form_ = nullptr;
    }
}

// file_ is destroyed only after this body, so the engine can still read through it while closing.
PdfEngineDocument::~PdfEngineDocument() {
    if (form_ != nullptr) engine_.api().FPDFDOC_ExitFormFillEnvironment(form_);
    if (document_ != nullptr) engine_.api().FPDF_CloseDocument(document_);
}

int PdfEngineDocument::read_block(void* self, unsigned long position, unsigned char* buffer, unsigned long size) {
    auto& document = *static_cast<PdfEngineDocument*>(self);
    // The position is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could. With a length of 100 and a position of 90, a size of 10 passes and 20 is refused.
    if (position > document.file_length_ || size > document.file_length_ - position) return 0;
    // A short read leaves failbit set, and seekg does not clear it; every later read would then
    // fail too.
    document.file_.clear();
    document.file_.seekg(static_cast<std::streamoff>(position));
    document.file_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return document.file_.gcount() == static_cast<std::streamsize>(size) ? 1 : 0;
}

namespace {

// FPDF_SaveAsCopy hands the record back to WriteBlock, so it comes first. No exception may
// cross the engine's frames: running out of memory here is noted and reported afterwards.
struct FileWriter {
    FPDF_FILEWRITE record;
    platform::NewFile* file = nullptr;
    std::string error;  // what the first failed write left
    bool out_of_memory = false;

    static int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
        auto& writer = *reinterpret_cast<FileWriter*>(self);
        // Once a block is lost the file is useless, so later blocks are refused and the first
        // cause is kept.
        if (!writer.error.empty() || writer.out_of_memory) return 0;
        try {
            if (Status written = writer.file->write(data, size); !written) {
                writer.error = written.error();
                return 0;
            }
        } catch (const std::bad_alloc&) {
            writer.out_of_memory = true;
            return 0;
        }
        return 1;
    }
};

}  // namespace

Status save_pdf_copy(const PdfEngine& engine, FPDF_DOCUMENT document, platform::NewFile& file) {
    FileWriter writer{FPDF_FILEWRITE{1, &FileWriter::write_block}, &file, {}, false};
    const bool saved = engine.api().FPDF_SaveAsCopy(document, &writer.record, 0) != 0;
    // The writer's own failures go first: a refused block also makes the engine report failure,
    // and its error would hide the full disk or lack of memory behind it.
    if (writer.out_of_memory) return Status::failure(platform::out_of_memory_text());
    if (!writer.error.empty()) return Status::failure(writer.error);
    if (!saved) return Status::failure(engine.last_error());
    return success();
}
