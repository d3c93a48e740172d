#pragma once

// The Markdown renderer's per-document state. It starts empty and is filled by the Markdown
// view the first time it draws the document.
struct MarkdownRenderCache {};
