#include "viewer/pdf/pdf_loader.h"

Document load_pdf_document(const std::filesystem::path& path) {
    (void)path;
    return error_document("PDF の表示はまだ使えません");
}
