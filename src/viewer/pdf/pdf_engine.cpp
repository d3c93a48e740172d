#include "viewer/pdf/pdf_engine.h"

#include "core/texts.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Held from FPDF_InitLibrary to FPDF_DestroyLibrary: the engine has process-wide state and
// must never be initialised twice at once.
std::mutex& engine_mutex() {
    static std::mutex mutex;
    return mutex;
}

template <class Function>
bool resolve(const platform::SharedLibrary& library, const char* name, Function& slot, const char*& missing) {
    void* address = library.symbol(name);
    if (address == nullptr) {
        missing = name;
        return false;
    }
    slot = reinterpret_cast<Function>(address);
    return true;
}

// Fills every entry point; false when the library lacks one, whose name goes to `missing`.
bool resolve_all(const platform::SharedLibrary& library, PdfApi& api, const char*& missing) {
#define BRISKLET_RESOLVE(name) resolve(library, #name, api.name, missing)
    return BRISKLET_RESOLVE(FPDF_InitLibrary) && BRISKLET_RESOLVE(FPDF_DestroyLibrary) &&
           BRISKLET_RESOLVE(FPDF_GetLastError) && BRISKLET_RESOLVE(FPDF_LoadCustomDocument) &&
           BRISKLET_RESOLVE(FPDF_CreateNewDocument) && BRISKLET_RESOLVE(FPDF_GetPageCount) &&
           BRISKLET_RESOLVE(FPDF_CloseDocument) && BRISKLET_RESOLVE(FPDFDOC_InitFormFillEnvironment) &&
           BRISKLET_RESOLVE(FPDFDOC_ExitFormFillEnvironment) && BRISKLET_RESOLVE(FPDF_GetFormType) &&
           BRISKLET_RESOLVE(FPDF_LoadPage) && BRISKLET_RESOLVE(FPDF_ClosePage) &&
           BRISKLET_RESOLVE(FPDF_GetPageWidthF) && BRISKLET_RESOLVE(FPDF_GetPageHeightF) &&
           BRISKLET_RESOLVE(FPDFPage_New) && BRISKLET_RESOLVE(FPDFPage_GetRotation) &&
           BRISKLET_RESOLVE(FPDFPage_SetRotation) && BRISKLET_RESOLVE(FPDFPage_GenerateContent) &&
           BRISKLET_RESOLVE(FPDFBitmap_CreateEx) && BRISKLET_RESOLVE(FPDFBitmap_FillRect) &&
           BRISKLET_RESOLVE(FPDF_RenderPageBitmap) && BRISKLET_RESOLVE(FPDF_RenderPageBitmap_Start) &&
           BRISKLET_RESOLVE(FPDF_RenderPage_Continue) && BRISKLET_RESOLVE(FPDF_RenderPage_Close) &&
           BRISKLET_RESOLVE(FPDF_GetPageSizeByIndexF) && BRISKLET_RESOLVE(FPDF_FFLDraw) &&
           BRISKLET_RESOLVE(FPDFBitmap_GetBuffer) && BRISKLET_RESOLVE(FPDFBitmap_GetStride) &&
           BRISKLET_RESOLVE(FPDFBitmap_GetWidth) && BRISKLET_RESOLVE(FPDFBitmap_GetHeight) &&
           BRISKLET_RESOLVE(FPDFBitmap_GetFormat) && BRISKLET_RESOLVE(FPDFBitmap_Destroy) &&
           BRISKLET_RESOLVE(FPDFPageObj_NewImageObj) && BRISKLET_RESOLVE(FPDFImageObj_LoadJpegFileInline) &&
           BRISKLET_RESOLVE(FPDFPageObj_Transform) && BRISKLET_RESOLVE(FPDFPage_InsertObject) &&
           BRISKLET_RESOLVE(FPDFPageObj_Destroy) && BRISKLET_RESOLVE(FPDF_ImportPagesByIndex) &&
           BRISKLET_RESOLVE(FPDF_SaveAsCopy);
#undef BRISKLET_RESOLVE
}

bool resolve_text(const platform::SharedLibrary& library, PdfTextApi& api) {
    const char* missing = nullptr;
#define BRISKLET_RESOLVE(name) resolve(library, #name, api.name, missing)
    return BRISKLET_RESOLVE(FPDFText_LoadPage) && BRISKLET_RESOLVE(FPDFText_ClosePage) &&
           BRISKLET_RESOLVE(FPDFText_CountChars) && BRISKLET_RESOLVE(FPDFText_GetUnicode) &&
           BRISKLET_RESOLVE(FPDFText_GetCharBox) && BRISKLET_RESOLVE(FPDF_PageToDevice);
#undef BRISKLET_RESOLVE
}

}  // namespace

std::string pdf_engine_not_found_message() {
    const std::string library = platform::pdf_engine_file_name();
    return library + PDF_ENGINE_NOT_FOUND + library + PDF_ENGINE_PUT + platform::executable_file_name() + PDF_ENGINE_PUT_BESIDE;
}

std::string pdf_error_description(int code) {
    switch (code) {
        case FPDF_ERR_FILE: return PDF_ERROR_FILE;
        case FPDF_ERR_FORMAT: return PDF_ERROR_FORMAT;
        case FPDF_ERR_PASSWORD: return PDF_ERROR_PASSWORD;
        case FPDF_ERR_SECURITY: return PDF_ERROR_SECURITY;
        case FPDF_ERR_PAGE: return PDF_ERROR_PAGE;
        default: return PDF_ERROR_UNKNOWN;
    }
}

namespace {

// Where the engine is looked for, in order: the executable's folder, then the bare name.
std::vector<fs::path> pdf_engine_candidates() {
    const fs::path name = platform::pdf_engine_file_name();
    std::vector<fs::path> candidates;
    // Never the working folder: whoever can put a file in the folder the viewer is started
    // from (a download folder, a shared drive) would have their code run with a PDF. Setup
    // puts the engine beside the program.
    if (const auto program = platform::executable_path(); program && program->has_parent_path())
        candidates.push_back(program->parent_path() / name);
    candidates.push_back(name);
    return candidates;
}

}  // namespace

Result<std::unique_ptr<PdfEngine>> bind_pdf_engine() { return bind_pdf_engine_from(pdf_engine_candidates()); }

Result<std::unique_ptr<PdfEngine>> bind_pdf_engine_from(const std::vector<fs::path>& candidates) {
    std::unique_ptr<PdfEngine> engine(new PdfEngine());
    engine->lock_ = std::unique_lock<std::mutex>(engine_mutex());
    std::string missing_entry;  // of the first library found that lacked one
    for (const fs::path& candidate : candidates) {
        auto library = platform::SharedLibrary::open(candidate);
        if (!library) continue;
        PdfApi api{};
        const char* missing = nullptr;
        if (!resolve_all(library.value(), api, missing)) {  // a wrong or outdated library: try the next
            if (missing_entry.empty()) missing_entry = platform::path_display_text(candidate) + ": " + missing;
            continue;
        }
        engine->library_ = std::move(library.value());
        engine->api_ = api;
        engine->has_text_ = resolve_text(engine->library_, engine->text_api_);
        engine->api_.FPDF_InitLibrary();
        return engine;
    }
    std::string message = pdf_engine_not_found_message();
    // A library that loads but lacks an entry point is usually an outdated build: say which.
    if (!missing_entry.empty()) message += PDF_ENGINE_LACKS_ENTRY + missing_entry + PDF_ENGINE_LACKS_ENTRY_END;
    return Result<std::unique_ptr<PdfEngine>>::failure(message);
}

PdfEngine::~PdfEngine() {
    if (library_.loaded()) {
        api_.FPDF_DestroyLibrary();
        library_.unload();
    }
    // lock_ is released after the library is gone (members are destroyed in reverse order,
    // and it is declared first).
}

int PdfEngine::last_error_code() const {
    const unsigned long code = api_.FPDF_GetLastError();
    return code >= FPDF_ERR_UNKNOWN && code <= FPDF_ERR_PAGE ? static_cast<int>(code) : FPDF_ERR_UNKNOWN;
}

std::string PdfEngine::last_error() const { return pdf_error_description(last_error_code()); }
