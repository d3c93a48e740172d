#pragma once
// Owning handles for engine objects. Each closes its object through the engine that made
// it, so every one must be gone before that engine is released.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/result.h"
#include "platform/new_file.h"
#include "viewer/pdf/pdf_engine.h"

struct PdfPageCloser {
    void (*close)(FPDF_PAGE) = nullptr;
    void operator()(FPDF_PAGE page) const { close(page); }
};
using PdfPagePtr = std::unique_ptr<FpdfPage, PdfPageCloser>;

struct PdfBitmapDestroyer {
    void (*destroy)(FPDF_BITMAP) = nullptr;
    void operator()(FPDF_BITMAP bitmap) const { destroy(bitmap); }
};
using PdfBitmapPtr = std::unique_ptr<FpdfBitmap, PdfBitmapDestroyer>;

PdfPagePtr load_pdf_page(const PdfEngine& engine, FPDF_DOCUMENT document, int index);
PdfPagePtr new_pdf_page(const PdfEngine& engine, FPDF_DOCUMENT document, int index, double width, double height);

class PdfEngineDocument;

struct PdfOpenResult {
    std::unique_ptr<PdfEngineDocument> document;  // null on failure
    int engine_error = 0;                   // 1-6 when the engine refused the file, 0 for file errors
    std::string error;                      // description of the failure
};

// A document together with its form-fill environment (only when it has forms) and, for one
// read from disk, the open file the engine pulls it through. Closing order: forms, the
// document, the file.
class PdfEngineDocument {
public:
    // Opens `path` through a read callback (no copy in memory), without a password.
    static PdfOpenResult open(const PdfEngine& engine, const std::filesystem::path& path);
    // A new empty document; null when the engine returns none.
    static std::unique_ptr<PdfEngineDocument> create(const PdfEngine& engine);

    ~PdfEngineDocument();
    PdfEngineDocument(const PdfEngineDocument&) = delete;
    PdfEngineDocument& operator=(const PdfEngineDocument&) = delete;

    FPDF_DOCUMENT handle() const { return document_; }
    FPDF_FORMHANDLE form() const { return form_; }  // null without forms

private:
    explicit PdfEngineDocument(const PdfEngine& engine) : engine_(engine) {}
    void attach_forms();
    static int read_block(void* self, unsigned long position, unsigned char* buffer, unsigned long size);

    const PdfEngine& engine_;
    std::ifstream file_;
    std::uint64_t file_length_ = 0;
    FPDF_FILEACCESS access_{};
    FPDF_FORMFILLINFO form_info_{};
    FPDF_DOCUMENT document_ = nullptr;
    FPDF_FORMHANDLE form_ = nullptr;
};

// Writes `document` into `file` with FPDF_SaveAsCopy, flags 0. The error is the system's when
// a write failed, else the engine's.
Status save_pdf_copy(const PdfEngine& engine, FPDF_DOCUMENT document, platform::NewFile& file);
