// The test program's entry: GoogleTest's, except when the program was started as the PDF
// engine process by a test that opens a PDF (the engine is always our own executable).

#include <gtest/gtest.h>

#include <optional>

#include "viewer/pdf/engine_worker.h"

int main(int argc, char** argv) {
    if (const std::optional<int> served = run_pdf_engine_role_if_asked()) return *served;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
