// Code and HTML blocks: md4c hands their lines one by one; they are kept verbatim, laid out
// and drawn as one monospace run.

#include "viewer/markdown/markdown_parse_state.h"

namespace markdown_parse_detail {

void append_verbatim(Parser& parser, MarkdownBlock& block, std::string_view text) {
    if (block.run_count == 0) parser.push_run(block, MARKDOWN_CODE, -1);
    if (parser.store(text)) parser.model.runs[block.first_run].length += static_cast<std::uint32_t>(text.size());
}

// The final line break is no line of its own.
void finish_verbatim(Parser& parser, MarkdownBlock& block) {
    MarkdownModel& model = parser.model;
    if (block.run_count == 0) parser.push_run(block, MARKDOWN_CODE, -1);
    MarkdownRun& code = model.runs[block.first_run];
    while (code.length > 0 && model.text[code.begin + code.length - 1] == '\n') --code.length;
    if (code.begin + code.length < model.text.size()) model.text.resize(code.begin + code.length);
}

}  // namespace markdown_parse_detail
