#pragma once
// The PDF engine process: the viewer's own executable started in a worker role (chosen by an
// environment entry that only the viewer sets, never by the command line). It serves the
// requests of engine_protocol.h from its standard input until that ends. Every call into
// PDFium happens here, so nothing a PDF does to the engine (a freeze, a huge allocation, a
// crash) reaches the window.

#include <optional>

// The environment entry that starts the worker role.
inline constexpr const char* PDF_ENGINE_ROLE_NAME = "BRISKLET_ROLE";
inline constexpr const char* PDF_ENGINE_ROLE_VALUE = "pdf-engine";
inline constexpr const char* PDF_ENGINE_ROLE_ENTRY = "BRISKLET_ROLE=pdf-engine";

// Address space the engine process may use: room for the largest page bitmap twice over
// and the engine's own structures.
inline constexpr unsigned long long PDF_ENGINE_MEMORY_LIMIT = 2ull << 30;

// When this process was started as the PDF engine: serves until the input ends and returns
// the exit status; otherwise none, at once. Every main() of ours calls it first.
std::optional<int> run_pdf_engine_role_if_asked();

// Serves requests from standard input (the role's loop, for tests that start it directly).
int serve_pdf_engine();
