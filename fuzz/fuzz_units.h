#pragma once
// One unit of work per fuzz target, as the viewer does it on opening a file: shared by the
// libFuzzer harnesses and by the unit tests that replay the saved inputs. Each returns what
// went wrong ("" when every documented property held); crashes, leaks, undefined behaviour,
// time and memory past the bounds are what the fuzzer itself reports.

#include <string>
#include <string_view>

class FontLibrary;

// Bytes of a text file: decoded, indexed into lines, wrapped at TEXT_COLUMNS and the first
// screen of rows walked cell by cell.
std::string fuzz_text_unit(std::string_view bytes);
// Bytes of a CSV file: decoded, parsed, every cell read as a number and as a money amount.
std::string fuzz_csv_unit(std::string_view bytes);
// Bytes of a Markdown file: decoded, parsed and laid out at MARKDOWN_WIDTH pixels.
std::string fuzz_markdown_unit(std::string_view bytes, FontLibrary& fonts);
// Bytes of editor.ini: read as the launcher reads it.
std::string fuzz_editor_ini_unit(std::string_view bytes);

inline constexpr int TEXT_COLUMNS = 80;
inline constexpr float MARKDOWN_WIDTH = 600.0f;
