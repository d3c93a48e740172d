#include "viewer/img/image_view_state.h"

#include "codec/quarter_turn.h"

void keep_image_view(const ImageDoc& old, ImageDoc& reloaded) {
    reloaded.rotation = old.rotation;
    const bool swap = turn_swaps_sides(reloaded.rotation);
    reloaded.display_width = static_cast<float>(swap ? reloaded.image.height : reloaded.image.width);
    reloaded.display_height = static_cast<float>(swap ? reloaded.image.width : reloaded.image.height);
    // Zoom and pan say where on this picture the user was looking; on a picture of another
    // size they would point somewhere else.
    if (old.image.width == reloaded.image.width && old.image.height == reloaded.image.height) {
        reloaded.zoom = old.zoom;
        reloaded.pan = old.pan;
    }
}
