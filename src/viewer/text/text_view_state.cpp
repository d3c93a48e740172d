#include "viewer/text/text_view_state.h"

void keep_text_view(const TextDoc& old, TextDoc& reloaded) {
    reloaded.font_size = old.font_size;
    // Rows of the wrap the old document was shown at; the new one is wrapped at the same width
    // when it is first drawn, so the row means the same place wherever the text before it is
    // unchanged.
    reloaded.layout.scroll.position = old.layout.scroll.position;
}
