#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace bench {

int run_compress_pdf(const std::filesystem::path& path, std::uint16_t rotation);
int run_split_pdf(const std::filesystem::path& path, std::uint16_t rotation);
int run_pdf_cycles(const std::filesystem::path& path, int cycles);
int run_sample_pdf(const std::filesystem::path& path, int pages);
// Opens the PDF as the viewer does and shows every page in turn, or the first `most_pages`
// (the next ones asked for ahead, as the view does): one JSON line per page (with a
// placeholder's reason), then the summary.
int run_page_through(const std::filesystem::path& path, std::size_t most_pages);

}  // namespace bench
