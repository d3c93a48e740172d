#pragma once

#include <cstdint>
#include <string>

#include "toolkit/frame.h"
#include "viewer/img/image_doc.h"
#include "viewer/view_area.h"

// Wheel zoom: each point of vertical scroll changes the zoom by this fraction. ImGui reports
// the wheel in notches; one notch counts as WHEEL_POINTS_PER_NOTCH points, so a notch zooms
// by 1 + 0.004 * 50 = 1.2 (20 %).
inline constexpr float WHEEL_ZOOM_PER_POINT = 0.004f;
inline constexpr float WHEEL_POINTS_PER_NOTCH = 50.0f;
inline constexpr float WHEEL_ZOOM_MIN = 0.01f;
inline constexpr float WHEEL_ZOOM_MAX = 64.0f;
// Above this zoom (400 %) each picture pixel is drawn as a crisp square: enlarged that far,
// a picture is looked at for its pixels, which linear filtering would blur into each other.
inline constexpr float NEAREST_ABOVE_ZOOM = 4.0f;

// Draws one frame of the view over `area` and returns its status line text.
std::string show_image_view(Frame& frame, ImageDoc& document, const ViewArea& area);

// min(area / picture) per axis; a NaN quotient (0 / 0) gives way to the other.
float fit_zoom(float area_width, float area_height, float picture_width, float picture_height);

// "{w}×{h}  {zoom}%{  rotation°}  {size}".
std::string image_status_text(const ImageDoc& document);
