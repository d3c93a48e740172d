#pragma once
// The PDF engine (PDFium), loaded at run time. Every job binds it at its start and releases
// it at its end; one engine exists at a time, guarded by a process-wide lock from
// FPDF_InitLibrary to FPDF_DestroyLibrary. The engine's declarations are our own, written
// from its public API documentation; only what the program calls is declared.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/shared_library.h"

using FPDF_DOCUMENT = struct FpdfDocument*;
using FPDF_PAGE = struct FpdfPage*;
using FPDF_BITMAP = struct FpdfBitmap*;
using FPDF_PAGEOBJECT = struct FpdfPageObject*;
using FPDF_FORMHANDLE = struct FpdfFormHandle*;
using FPDF_TEXTPAGE = struct FpdfTextPage*;
using FPDF_BOOL = int;
using FPDF_DWORD = unsigned long;

// Random-access reader the engine pulls a document (or a JPEG) through. GetBlock returns
// non-zero when `size` bytes at `position` were copied to `buffer`.
struct FPDF_FILEACCESS {
    unsigned long m_FileLen;
    int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    void* m_Param;
};

// Sink for FPDF_SaveAsCopy; version 1. WriteBlock returns non-zero on success. The engine
// passes this record back, so writers embed it as their first member.
struct FPDF_FILEWRITE {
    int version;
    int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};

// The form-fill callbacks (interface version 1). We draw forms and never interact with them,
// so every callback stays null, which the engine accepts; the trailing version-2 slots stay
// zero so that a reader of the longer record finds nothing there either.
struct FPDF_FORMFILLINFO {
    int version;
    void* Release;
    void* FFI_Invalidate;
    void* FFI_OutputSelectedRect;
    void* FFI_SetCursor;
    void* FFI_SetTimer;
    void* FFI_KillTimer;
    void* FFI_GetLocalTime;
    void* FFI_OnChange;
    void* FFI_GetPage;
    void* FFI_GetCurrentPage;
    void* FFI_GetRotation;
    void* FFI_ExecuteNamedAction;
    void* FFI_SetTextFieldFocus;
    void* FFI_DoURIAction;
    void* FFI_DoGoToAction;
    void* m_pJsPlatform;
    FPDF_BOOL xfa_disabled;
    void* version_2_slots[20];
};

// Asked by the engine between steps of a progressive render: non-zero pauses it, and the
// render call returns FPDF_RENDER_TOBECONTINUED. Version 1; `user` is ours.
struct IFSDK_PAUSE {
    int version;
    FPDF_BOOL (*NeedToPauseNow)(IFSDK_PAUSE* self);
    void* user;
};

struct FS_SIZEF {
    float width;
    float height;
};

inline constexpr int FPDF_RENDER_TOBECONTINUED = 1;

inline constexpr int FPDF_ANNOT = 0x01;
inline constexpr int FPDF_REVERSE_BYTE_ORDER = 0x10;
inline constexpr int FPDFBITMAP_BGRA = 4;
// FPDF_GetLastError's codes, with the names and values of PDFium's fpdfview.h.
inline constexpr int FPDF_ERR_UNKNOWN = 1;
inline constexpr int FPDF_ERR_FILE = 2;
inline constexpr int FPDF_ERR_FORMAT = 3;
inline constexpr int FPDF_ERR_PASSWORD = 4;
inline constexpr int FPDF_ERR_SECURITY = 5;
inline constexpr int FPDF_ERR_PAGE = 6;

// Every entry point the program uses, resolved by name when the engine is bound.
struct PdfApi {
    void (*FPDF_InitLibrary)();
    void (*FPDF_DestroyLibrary)();
    unsigned long (*FPDF_GetLastError)();
    FPDF_DOCUMENT (*FPDF_LoadCustomDocument)(FPDF_FILEACCESS* file, const char* password);
    FPDF_DOCUMENT (*FPDF_CreateNewDocument)();
    int (*FPDF_GetPageCount)(FPDF_DOCUMENT document);
    void (*FPDF_CloseDocument)(FPDF_DOCUMENT document);
    FPDF_FORMHANDLE (*FPDFDOC_InitFormFillEnvironment)(FPDF_DOCUMENT document, FPDF_FORMFILLINFO* info);
    void (*FPDFDOC_ExitFormFillEnvironment)(FPDF_FORMHANDLE form);
    int (*FPDF_GetFormType)(FPDF_DOCUMENT document);
    FPDF_PAGE (*FPDF_LoadPage)(FPDF_DOCUMENT document, int index);
    void (*FPDF_ClosePage)(FPDF_PAGE page);
    float (*FPDF_GetPageWidthF)(FPDF_PAGE page);
    float (*FPDF_GetPageHeightF)(FPDF_PAGE page);
    FPDF_PAGE (*FPDFPage_New)(FPDF_DOCUMENT document, int index, double width, double height);
    int (*FPDFPage_GetRotation)(FPDF_PAGE page);
    void (*FPDFPage_SetRotation)(FPDF_PAGE page, int rotation);
    FPDF_BOOL (*FPDFPage_GenerateContent)(FPDF_PAGE page);
    FPDF_BITMAP (*FPDFBitmap_CreateEx)(int width, int height, int format, void* first_scan, int stride);
    // Returns FPDF_BOOL in newer builds and nothing in older ones; the result is not used.
    void (*FPDFBitmap_FillRect)(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD colour);
    void (*FPDF_RenderPageBitmap)(FPDF_BITMAP bitmap, FPDF_PAGE page, int x, int y, int width, int height, int rotate,
                                  int flags);
    int (*FPDF_RenderPageBitmap_Start)(FPDF_BITMAP bitmap, FPDF_PAGE page, int x, int y, int width, int height,
                                       int rotate, int flags, IFSDK_PAUSE* pause);
    int (*FPDF_RenderPage_Continue)(FPDF_PAGE page, IFSDK_PAUSE* pause);
    void (*FPDF_RenderPage_Close)(FPDF_PAGE page);
    // Reads the page's size without parsing its content.
    FPDF_BOOL (*FPDF_GetPageSizeByIndexF)(FPDF_DOCUMENT document, int index, FS_SIZEF* size);
    void (*FPDF_FFLDraw)(FPDF_FORMHANDLE form, FPDF_BITMAP bitmap, FPDF_PAGE page, int x, int y, int width, int height,
                         int rotate, int flags);
    void* (*FPDFBitmap_GetBuffer)(FPDF_BITMAP bitmap);
    int (*FPDFBitmap_GetStride)(FPDF_BITMAP bitmap);
    int (*FPDFBitmap_GetWidth)(FPDF_BITMAP bitmap);
    int (*FPDFBitmap_GetHeight)(FPDF_BITMAP bitmap);
    int (*FPDFBitmap_GetFormat)(FPDF_BITMAP bitmap);
    void (*FPDFBitmap_Destroy)(FPDF_BITMAP bitmap);
    FPDF_PAGEOBJECT (*FPDFPageObj_NewImageObj)(FPDF_DOCUMENT document);
    FPDF_BOOL (*FPDFImageObj_LoadJpegFileInline)(FPDF_PAGE* pages, int count, FPDF_PAGEOBJECT image,
                                                 FPDF_FILEACCESS* file);
    // Also FPDF_BOOL in newer builds; the result is not used.
    void (*FPDFPageObj_Transform)(FPDF_PAGEOBJECT object, double a, double b, double c, double d, double e, double f);
    void (*FPDFPage_InsertObject)(FPDF_PAGE page, FPDF_PAGEOBJECT object);
    void (*FPDFPageObj_Destroy)(FPDF_PAGEOBJECT object);
    FPDF_BOOL (*FPDF_ImportPagesByIndex)(FPDF_DOCUMENT destination, FPDF_DOCUMENT source, const int* indices,
                                         unsigned long length, int insert_at);
    FPDF_BOOL (*FPDF_SaveAsCopy)(FPDF_DOCUMENT document, FPDF_FILEWRITE* writer, FPDF_DWORD flags);
};

// The text entry points: looked up apart from the rest, so that a library without them still
// renders and only its text is unavailable.
struct PdfTextApi {
    FPDF_TEXTPAGE (*FPDFText_LoadPage)(FPDF_PAGE page);
    void (*FPDFText_ClosePage)(FPDF_TEXTPAGE text);
    int (*FPDFText_CountChars)(FPDF_TEXTPAGE text);
    unsigned int (*FPDFText_GetUnicode)(FPDF_TEXTPAGE text, int index);
    FPDF_BOOL (*FPDFText_GetCharBox)(FPDF_TEXTPAGE text, int index, double* left, double* right, double* bottom,
                                     double* top);
    FPDF_BOOL (*FPDF_PageToDevice)(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate,
                                   double page_x, double page_y, int* device_x, int* device_y);
};

// A bound, initialised engine. Destroying it calls FPDF_DestroyLibrary, unloads the library
// and lets the next job bind.
class PdfEngine {
public:
    ~PdfEngine();
    PdfEngine(const PdfEngine&) = delete;
    PdfEngine& operator=(const PdfEngine&) = delete;

    const PdfApi& api() const { return api_; }
    // Null when the library lacks a text entry point.
    const PdfTextApi* text_api() const { return has_text_ ? &text_api_ : nullptr; }

    // FPDF_GetLastError mapped to 1-6 (anything else counts as 1, unknown).
    int last_error_code() const;
    // Text for the last engine error, shown after a caller's own prefix.
    std::string last_error() const;

private:
    friend Result<std::unique_ptr<PdfEngine>> bind_pdf_engine_from(const std::vector<std::filesystem::path>& candidates);
    PdfEngine() = default;

    std::unique_lock<std::mutex> lock_;
    platform::SharedLibrary library_;
    PdfApi api_{};
    PdfTextApi text_api_{};
    bool has_text_ = false;
};

// Loads the engine from libpdfium.so (pdfium.dll on Windows) beside the executable, else
// through the system's library search, and initialises it. The error is the three-line
// not-found message.
Result<std::unique_ptr<PdfEngine>> bind_pdf_engine();

// The same with the places to try given; the first that loads and has every entry point wins.
// When a library loaded but lacked an entry point, a fourth line names it.
Result<std::unique_ptr<PdfEngine>> bind_pdf_engine_from(const std::vector<std::filesystem::path>& candidates);

// Description of an engine error code (1 to 6; anything else reads as 1).
std::string pdf_error_description(int code);

std::string pdf_engine_not_found_message();
