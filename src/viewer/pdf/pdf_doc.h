#pragma once
// An open PDF as the viewer holds it: every page rendered and packed, the page sizes, and the
// view state the page view changes. The engine is not kept open (see pdf_loader.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/gpu_texture.h"

struct PageSize {
    float width = 0.0f;  // PDF points
    float height = 0.0f;
};

// A rendered page held losslessly compressed: a long document keeps every page without
// needing 11 MB of memory for each. Unpacked when shown or written by a tool.
struct PackedPage {
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0;
    std::vector<std::uint8_t> data;  // one zstd frame of width * height * 4 premultiplied RGBA bytes
    // Why the page was not rendered (a time or memory bound), shown in its place; data is
    // then empty and width x height the size it would have had.
    std::string placeholder;
};

// Where the page view puts the scroll offset the next time it opens the page: where it was,
// the page's top (the horizontal offset kept), its bottom, or the top-left corner.
enum class PageEntry { Keep, Top, Bottom, Origin };

// The reader pushing the wheel or a drag on past an end of the page, the resistance before the
// page turns. In wheel notches, positive towards the next page; the ends are as of the last
// frame, so the notch that reaches an end is not yet a push past it.
struct PagePush {
    float notches = 0.0f;
    double last_time = 0.0;  // frame clock of the last push, seconds
    bool at_start = true;
    bool at_end = false;
};

struct PdfDoc {
    std::vector<PackedPage> pages;  // one per page, 1400 pixels wide, unturned
    std::vector<std::optional<TiledTexture>> page_textures;  // turned by the view rotation, uploaded when first shown
    std::filesystem::path path;
    std::vector<PageSize> page_sizes;
    std::size_t current_page = 0;
    std::uint64_t file_size = 0;
    float zoom = 1.0f;
    std::uint16_t rotation = 0;  // clockwise degrees
    PageEntry entry = PageEntry::Keep;
    PagePush push;
    // Why the document shows fewer pages than it has, for the frame update to tell the user;
    // empty when every page loaded.
    std::string load_notice;
};
