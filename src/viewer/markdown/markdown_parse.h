#pragma once
// Markdown source to the block model the Markdown view lays out and draws. md4c parses
// CommonMark with tables, strikethrough, task lists and permissive autolinks (the GitHub
// dialect); block quotes whose first line is "[!NOTE]", "[!TIP]", "[!IMPORTANT]", "[!WARNING]"
// or "[!CAUTION]" become alerts.

#include <string_view>

#include "viewer/markdown/markdown_render_cache.h"

MarkdownModel parse_markdown(std::string_view source);

// The title shown at the top of an alert ("Note", "Tip", ...).
const char* alert_title(MarkdownAlert alert);

// The model of `source` in `cache`, parsed the first time it is asked for (by the view or the
// find bar, whichever comes first).
const MarkdownModel& parsed_markdown(MarkdownRenderCache& cache, std::string_view source);
