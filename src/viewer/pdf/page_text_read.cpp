#include "viewer/pdf/page_text_read.h"

#include <algorithm>
#include <memory>

#include "core/utf8.h"

namespace {

struct TextPageCloser {
    void (*close)(FPDF_TEXTPAGE) = nullptr;
    void operator()(FPDF_TEXTPAGE text) const { close(text); }
};
using TextPagePtr = std::unique_ptr<FpdfTextPage, TextPageCloser>;

// Device units of the square the page is mapped onto: the engine maps to whole units, so
// this many of them make the boxes' fractions exact to a millionth of the page.
constexpr int DEVICE_UNITS = 1 << 20;

bool is_high_surrogate(unsigned int code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(unsigned int code) { return code >= 0xDC00 && code <= 0xDFFF; }

// The character's box as fractions of the page as rendered: the page's own rotation and
// crop box go through the engine's own mapping.
PdfTextChar char_box(const PdfTextApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text, int index) {
    PdfTextChar box;
    double left = 0, right = 0, bottom = 0, top = 0;
    if (!api.FPDFText_GetCharBox(text, index, &left, &right, &bottom, &top)) return box;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!api.FPDF_PageToDevice(page, 0, 0, DEVICE_UNITS, DEVICE_UNITS, 0, left, top, &x0, &y0) ||
        !api.FPDF_PageToDevice(page, 0, 0, DEVICE_UNITS, DEVICE_UNITS, 0, right, bottom, &x1, &y1))
        return box;
    constexpr float UNIT = 1.0f / static_cast<float>(DEVICE_UNITS);
    box.left = static_cast<float>(std::min(x0, x1)) * UNIT;
    box.right = static_cast<float>(std::max(x0, x1)) * UNIT;
    box.top = static_cast<float>(std::min(y0, y1)) * UNIT;
    box.bottom = static_cast<float>(std::max(y0, y1)) * UNIT;
    return box;
}

}  // namespace

PdfPageText read_pdf_page_text(const PdfEngine& engine, const PdfEngineDocument& document, int index) {
    PdfPageText result;
    result.page = static_cast<std::uint32_t>(index);
    const PdfTextApi* api = engine.text_api();
    if (api == nullptr) return result;
    const PdfPagePtr page = load_pdf_page(engine, document.handle(), index);
    if (!page) return result;
    const TextPagePtr text(api->FPDFText_LoadPage(page.get()), TextPageCloser{api->FPDFText_ClosePage});
    if (!text) return result;
    const int count = std::clamp(api->FPDFText_CountChars(text.get()), 0, static_cast<int>(PDF_MAX_PAGE_CHARS));
    for (int i = 0; i < count; ++i) {
        unsigned int code = api->FPDFText_GetUnicode(text.get(), i);
        const int first = i;
        if (code == 0) continue;
        if (code == '\r') {
            // The engine ends a line with \r\n, or \r alone.
            if (i + 1 < count && api->FPDFText_GetUnicode(text.get(), i + 1) == '\n') continue;
            code = '\n';
        }
        if (is_high_surrogate(code) && i + 1 < count && is_low_surrogate(api->FPDFText_GetUnicode(text.get(), i + 1))) {
            const unsigned int low = api->FPDFText_GetUnicode(text.get(), ++i);
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code > 0x10FFFF || is_high_surrogate(code) || is_low_surrogate(code)) code = utf8::REPLACEMENT_CHARACTER;
        PdfTextChar c = code == '\n' ? PdfTextChar{} : char_box(*api, page.get(), text.get(), first);
        c.offset = static_cast<std::uint32_t>(result.text.size());
        result.chars.push_back(c);
        utf8::append(result.text, static_cast<char32_t>(code));
    }
    return result;
}
