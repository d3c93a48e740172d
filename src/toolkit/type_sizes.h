#pragma once
// Type sizes shared by the views, in points (FontLibrary bakes a point as ui_scale pixels).

// Body text: the text and CSV views open at it and F returns them to it, Markdown's body and
// its source view are drawn at it (times the document's scale), and so are ImGui's own texts.
inline constexpr float BODY_POINTS = 14.0f;

// How far the zoom gesture takes the text and CSV views.
inline constexpr float MIN_ZOOM_POINTS = 6.0f;
inline constexpr float MAX_ZOOM_POINTS = 72.0f;
