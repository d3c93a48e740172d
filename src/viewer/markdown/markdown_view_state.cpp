#include "viewer/markdown/markdown_view_state.h"

void keep_markdown_view(const MarkdownDoc& old, MarkdownDoc& reloaded) {
    reloaded.show_raw = old.show_raw;
    reloaded.scale = old.scale;
    // Pixels of the rendering at the same width and scale, and rows of the source.
    reloaded.render_cache.scroll.position = old.render_cache.scroll.position;
    reloaded.render_cache.raw.scroll.position = old.render_cache.raw.scroll.position;
}
