#include "viewer/img/image_view_state.h"

void keep_image_view(const ImageDoc& old, ImageDoc& reloaded) {
    reloaded.rotation = old.rotation;  // the sides it is shown with follow once it is uploaded
    // Zoom and pan say where on this picture the user was looking; on a picture of another
    // size they would point somewhere else.
    if (old.image.width == reloaded.image.width && old.image.height == reloaded.image.height) {
        reloaded.zoom = old.zoom;
        reloaded.pan = old.pan;
    }
}
