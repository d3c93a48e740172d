#pragma once
// Tests that need the PDF engine. No Windows build of it is at hand on the machines the
// Windows tests run on (under wine), so there they are skipped, and say why; everywhere else
// a missing engine fails them.

#include <gtest/gtest.h>

#include <string_view>

#include "platform/platform.h"
#include "viewer/pdf/pdf_engine.h"

inline bool pdf_engine_missing_on_windows() {
    static const bool missing =
        std::string_view(platform::pdf_engine_file_name()) == "pdfium.dll" && !bind_pdf_engine().ok();
    return missing;
}

#define SKIP_IF_NO_WINDOWS_PDF_ENGINE()                                                                  \
    if (pdf_engine_missing_on_windows())                                                                 \
    GTEST_SKIP() << "no pdfium.dll beside brisklet_tests.exe: the PDF engine cannot be bound on Windows here"
