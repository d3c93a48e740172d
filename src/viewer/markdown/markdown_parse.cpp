#include "viewer/markdown/markdown_parse.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "core/ascii.h"
#include "core/texts.h"
#include "core/utf8.h"

namespace {

MarkdownAlign column_align(MD_ALIGN align) {
    switch (align) {
        case MD_ALIGN_LEFT: return MarkdownAlign::Left;
        case MD_ALIGN_CENTER: return MarkdownAlign::Centre;
        case MD_ALIGN_RIGHT: return MarkdownAlign::Right;
        case MD_ALIGN_DEFAULT: break;
    }
    return MarkdownAlign::Default;
}

enum class ContainerKind { Quote, List, Item };

struct Container {
    ContainerKind kind;
    bool ordered = false;
    bool tight = false;
    unsigned next_number = 1;
    char delimiter = '.';
    MarkdownAlert alert = MarkdownAlert::None;
    bool first_block = true;  // quotes: no leaf block finished inside yet
};

// The open containers, innermost last. Depths and the innermost quote and list are kept as
// containers open and close, so a document nested a hundred thousand deep costs no walk of the
// stack per block.
class ContainerStack {
public:
    void push(const Container& container) {
        Level level{container, depths_, innermost_};
        const auto index = static_cast<int>(levels_.size());
        if (container.kind == ContainerKind::Quote) innermost_[0] = index;
        if (container.kind == ContainerKind::List) innermost_[1] = index;
        ++depths_[static_cast<std::size_t>(container.kind)];
        levels_.push_back(level);
    }
    void pop() {
        if (levels_.empty()) return;
        depths_ = levels_.back().outer_depths;
        innermost_ = levels_.back().outer_innermost;
        levels_.pop_back();
    }
    int depth(ContainerKind kind) const { return depths_[static_cast<std::size_t>(kind)]; }
    Container* innermost(ContainerKind kind) {
        const int index = kind == ContainerKind::Quote ? innermost_[0] : kind == ContainerKind::List ? innermost_[1] : -1;
        return index >= 0 ? &levels_[static_cast<std::size_t>(index)].container : nullptr;
    }

private:
    struct Level {
        Container container;
        std::array<int, 3> outer_depths;     // as they were before this level opened
        std::array<int, 2> outer_innermost;
    };
    std::vector<Level> levels_;
    std::array<int, 3> depths_{};           // per ContainerKind
    std::array<int, 2> innermost_{-1, -1};  // index of the innermost quote and list, or -1
};

// Runs and markers address the model's text in 32 bits.
constexpr std::size_t TEXT_LIMIT = 0xFFFFFFFFu;
// Runs hold a link index in 24 bits; links past that many show as plain text.
constexpr std::size_t LINK_LIMIT = (std::size_t{1} << 23) - 1;

// A long link target replaced, in the copy of the source md4c parses, by a short name padded
// with spaces to the same length, so every offset stays where it was.
struct StandIn {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t name_length = 0;
    std::string_view target;  // as written in the source
};

struct Parser {
    std::string_view source;
    MarkdownModel model;
    ContainerStack containers;
    std::vector<std::uint8_t> styles{0};
    std::vector<int> links{-1};
    // Targets already stored: by where they stand in the source (md4c hands a reference's
    // target from the definition each time it is used), else by their text.
    std::unordered_map<std::uint64_t, int> link_at;
    std::unordered_map<std::string_view, int> link_text;
    // Long reference targets md4c sees as short stand-ins (see with_stand_ins): where each
    // stands in `source`, and the target it stands for. Text from any of those places means a
    // stand-in was not a target after all; the document is then parsed as written.
    const std::vector<StandIn>* stand_ins = nullptr;
    bool stand_in_seen = false;
    int leaf = -1;  // index of the block being filled, or -1
    bool leaf_implicit = false;  // a tight list item's text, which md4c gives without a paragraph
    std::string pending_marker;
    int row = -1, cell = -1;

    Container* innermost(ContainerKind kind) { return containers.innermost(kind); }

    // The stand-in whose place overlaps `text`, if any.
    const StandIn* stand_in_at(std::string_view text) const {
        if (stand_ins == nullptr || text.data() < source.data() || text.data() > source.data() + source.size()) return nullptr;
        const auto offset = static_cast<std::size_t>(text.data() - source.data());
        const auto after = std::partition_point(stand_ins->begin(), stand_ins->end(), [&](const StandIn& s) { return s.end <= offset; });
        return after != stand_ins->end() && after->begin < offset + std::max<std::size_t>(text.size(), 1) ? &*after : nullptr;
    }

    // A link target stored once, however many links use it.
    int intern_link(const MD_ATTRIBUTE& href) {
        const std::string_view written = href.text != nullptr ? std::string_view(href.text, href.size) : std::string_view();
        std::string_view target = written;
        if (const StandIn* stand_in = stand_in_at(written)) {
            if (written.data() != source.data() + stand_in->begin || written.size() != stand_in->name_length) {
                stand_in_seen = true;
                return -1;
            }
            target = stand_in->target;
        }
        const bool in_source = !written.empty() && written.data() >= source.data() && written.data() + written.size() <= source.data() + source.size();
        const std::uint64_t key = in_source ? (static_cast<std::uint64_t>(written.data() - source.data()) << 32) | written.size() : 0;
        if (in_source) {
            if (const auto found = link_at.find(key); found != link_at.end()) return found->second;
        }
        int index = -1;
        if (const auto found = link_text.find(target); found != link_text.end()) {
            index = found->second;
        } else if (model.links.size() < LINK_LIMIT) {
            index = static_cast<int>(model.links.size());
            model.links.emplace_back(target);
            link_text.emplace(model.links.back(), index);
        }
        if (in_source) link_at.emplace(key, index);
        return index;
    }

    // Adds text to the model's text; false when it would not fit in 32-bit offsets.
    bool store(std::string_view text) {
        if (text.size() > TEXT_LIMIT - model.text.size()) return false;
        model.text.append(text);
        return true;
    }

    MarkdownBlock& block_at(int index) { return model.blocks[static_cast<std::size_t>(index)]; }

    MarkdownBlock& open_leaf(MarkdownBlockKind kind) {
        close_leaf();
        MarkdownBlock block;
        block.kind = kind;
        block.first_run = static_cast<std::uint32_t>(model.runs.size());
        block.list_depth = static_cast<std::uint32_t>(containers.depth(ContainerKind::Item));
        block.quote_depth = static_cast<std::uint32_t>(containers.depth(ContainerKind::Quote));
        if (const Container* quote = innermost(ContainerKind::Quote)) block.alert = quote->alert;
        if (const Container* list = innermost(ContainerKind::List)) block.tight = list->tight && block.list_depth > 0;
        if (!pending_marker.empty()) {
            block.marker = static_cast<std::uint32_t>(model.text.size());
            if (store(pending_marker)) block.marker_length = static_cast<std::uint8_t>(pending_marker.size());
            pending_marker.clear();
        }
        model.blocks.push_back(block);
        leaf = static_cast<int>(model.blocks.size()) - 1;
        leaf_implicit = false;
        return model.blocks.back();
    }

    static bool verbatim(const MarkdownBlock& block) {
        return block.kind == MarkdownBlockKind::Code || block.kind == MarkdownBlockKind::Html;
    }

    void close_leaf() {
        if (leaf < 0) return;
        MarkdownBlock& block = block_at(leaf);
        if (verbatim(block)) {
            // Laid out and drawn as one monospace run; the final line break is no line of its own.
            if (block.run_count == 0) push_run(block, MARKDOWN_CODE, -1);
            MarkdownRun& code = model.runs[block.first_run];
            while (code.length > 0 && model.text[code.begin + code.length - 1] == '\n') --code.length;
            if (code.begin + code.length < model.text.size()) model.text.resize(code.begin + code.length);
        }
        if (block.kind == MarkdownBlockKind::Table && block.table() >= 0) finish_table(model.tables[static_cast<std::size_t>(block.table())]);
        detect_alert();
        if (Container* quote = innermost(ContainerKind::Quote)) quote->first_block = false;
        leaf = -1;
        leaf_implicit = false;
    }

    // A new run at the end of the text, empty; for a block's own runs, counted in the block.
    MarkdownRun& push_run(MarkdownBlock& block, std::uint8_t style, int link) {
        MarkdownRun run;
        run.begin = static_cast<std::uint32_t>(model.text.size());
        run.style = style;
        run.link = link;
        model.runs.push_back(run);
        if (block.kind != MarkdownBlockKind::Table) ++block.run_count;
        return model.runs.back();
    }

    // The block text goes to, opening a paragraph for text outside any; nullptr for table text
    // outside a cell.
    MarkdownBlock* text_block() {
        if (leaf < 0) {
            open_leaf(MarkdownBlockKind::Paragraph);
            leaf_implicit = true;
        }
        MarkdownBlock& block = block_at(leaf);
        if (block.kind == MarkdownBlockKind::Table && (row < 0 || cell < 0)) return nullptr;
        return &block;
    }

    // Whether the block (or table cell) being filled has a run yet: its runs are the last ones.
    bool has_run(const MarkdownBlock& block) const {
        if (block.kind != MarkdownBlockKind::Table) return block.run_count > 0;
        return model.runs.size() > model.tables[static_cast<std::size_t>(block.table())].cell_runs.back();
    }

    void append(std::string_view text) {
        MarkdownBlock* block = leaf >= 0 ? &block_at(leaf) : nullptr;
        if (block != nullptr && verbatim(*block)) {
            if (block->run_count == 0) push_run(*block, MARKDOWN_CODE, -1);
            if (store(text)) model.runs[block->first_run].length += static_cast<std::uint32_t>(text.size());
            return;
        }
        block = text_block();
        if (block == nullptr) return;
        const auto style = static_cast<std::uint8_t>(styles.back() | (block->kind == MarkdownBlockKind::Table && row == 0 ? MARKDOWN_BOLD : 0));
        const int link = links.back();
        const std::size_t end = model.text.size();
        if (!store(text)) return;
        if (has_run(*block)) {
            MarkdownRun& last = model.runs.back();
            if (last.style == style && last.link == link && last.begin + last.length == end && model.run_text(last) != "\n") {
                last.length += static_cast<std::uint32_t>(text.size());
                return;
            }
        }
        MarkdownRun& run = push_run(*block, style, link);
        run.begin = static_cast<std::uint32_t>(end);
        run.length = static_cast<std::uint32_t>(text.size());
    }

    void hard_break() {
        MarkdownBlock* block = text_block();
        if (block == nullptr || !store("\n")) return;
        const auto style = static_cast<std::uint8_t>(styles.back() | (block->kind == MarkdownBlockKind::Table && row == 0 ? MARKDOWN_BOLD : 0));
        MarkdownRun& run = push_run(*block, style, links.back());
        run.begin = static_cast<std::uint32_t>(model.text.size() - 1);
        run.length = 1;
    }

    // Ends the cell list with where the last cell's runs end, the row list with the cell count,
    // and counts the columns once.
    void finish_table(MarkdownTable& table) {
        table.row_cells.push_back(static_cast<std::uint32_t>(table.cell_runs.size()));
        table.cell_runs.push_back(static_cast<std::uint32_t>(model.runs.size()));
        table.columns = table.align.size();
        for (std::size_t r = 0; r < table.row_count(); ++r) table.columns = std::max(table.columns, table.cell_count(r));
        table.cell_runs.shrink_to_fit();
        table.row_cells.shrink_to_fit();
    }

    // A quote whose first paragraph starts with "[!NOTE]" (or another kind) is an alert: the
    // marker becomes a title block, and every block of the quote takes the alert's colour.
    void detect_alert() {
        Container* quote = innermost(ContainerKind::Quote);
        if (quote == nullptr || !quote->first_block || leaf < 0) return;
        MarkdownBlock& block = block_at(leaf);
        if (block.kind != MarkdownBlockKind::Paragraph || block.run_count == 0 || model.runs[block.first_run].style != 0) return;
        static const std::pair<const char*, MarkdownAlert> KINDS[] = {{"[!NOTE]", MarkdownAlert::Note},
                                                                      {"[!TIP]", MarkdownAlert::Tip},
                                                                      {"[!IMPORTANT]", MarkdownAlert::Important},
                                                                      {"[!WARNING]", MarkdownAlert::Warning},
                                                                      {"[!CAUTION]", MarkdownAlert::Caution}};
        MarkdownRun& first_run = model.runs[block.first_run];
        const std::string_view first = model.run_text(first_run);
        for (const auto& [marker, alert] : KINDS) {
            const std::size_t length = std::char_traits<char>::length(marker);
            if (!ascii_starts_with_ignoring_case(first, marker)) continue;
            // The marker must stand alone on its line.
            if (first.size() > length && first[length] != ' ' && first[length] != '\n') continue;
            std::size_t cut = length;
            while (cut < first.size() && first[cut] == ' ') ++cut;
            first_run.begin += static_cast<std::uint32_t>(cut);
            first_run.length -= static_cast<std::uint32_t>(cut);
            // Emptied runs are skipped, not erased: the block's range just starts later.
            const auto skip_first = [&](bool when) {
                if (!when) return;
                ++block.first_run;
                --block.run_count;
            };
            skip_first(first_run.length == 0);
            skip_first(block.run_count > 0 && model.run_text(model.runs[block.first_run]) == "\n");
            quote->alert = alert;
            block.alert = alert;
            MarkdownBlock title;
            title.kind = MarkdownBlockKind::AlertTitle;
            title.alert = alert;
            title.quote_depth = block.quote_depth;
            title.list_depth = block.list_depth;
            title.marker = block.marker;
            title.marker_length = block.marker_length;
            block.marker_length = 0;
            title.first_run = static_cast<std::uint32_t>(model.runs.size());
            if (store(alert_title(alert))) {
                MarkdownRun& run = push_run(title, MARKDOWN_BOLD, -1);
                run.begin = static_cast<std::uint32_t>(model.text.size() - std::char_traits<char>::length(alert_title(alert)));
                run.length = static_cast<std::uint32_t>(model.text.size() - run.begin);
            }
            const auto at = model.blocks.begin() + leaf;
            if (block.run_count == 0) {
                *at = title;
            } else {
                model.blocks.insert(at, title);
                ++leaf;
            }
            return;
        }
    }
};

void append_entity(Parser& parser, std::string_view entity) {
    static const std::pair<std::string_view, char32_t> NAMED[] = {
        {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}, {"&apos;", U'\''}, {"&nbsp;", 0xA0},
        {"&copy;", 0xA9}, {"&reg;", 0xAE}, {"&trade;", 0x2122}, {"&hellip;", 0x2026}, {"&mdash;", 0x2014}, {"&ndash;", 0x2013},
    };
    std::string out;
    if (entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        char32_t value = 0;
        bool valid = true;
        for (std::size_t i = hex ? 3 : 2; i + 1 < entity.size(); ++i) {
            const char ch = ascii_lower(entity[i]);
            int digit = -1;
            if (ch >= '0' && ch <= '9') digit = ch - '0';
            if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
            if (digit < 0 || value > 0x10FFFF) {
                valid = false;
                break;
            }
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        }
        if (!valid || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = utf8::REPLACEMENT_CHARACTER;
        utf8::append(out, value);
    } else {
        for (const auto& [name, value] : NAMED)
            if (entity == name) utf8::append(out, value);
        if (out.empty()) out = entity;  // unknown names stay as written
    }
    parser.append(out);
}

int enter_block(MD_BLOCKTYPE type, void* detail, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            parser.close_leaf();
            parser.containers.push(Container{ContainerKind::Quote});
            break;
        case MD_BLOCK_UL: {
            parser.close_leaf();
            Container list{ContainerKind::List};
            list.tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
            parser.containers.push(list);
            break;
        }
        case MD_BLOCK_OL: {
            parser.close_leaf();
            const auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
            Container list{ContainerKind::List, true, ol->is_tight != 0, ol->start, ol->mark_delimiter};
            parser.containers.push(list);
            break;
        }
        case MD_BLOCK_LI: {
            parser.close_leaf();
            const auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            Container* list = parser.innermost(ContainerKind::List);
            if (li->is_task) {
                parser.pending_marker = li->task_mark == ' ' ? MARKDOWN_TASK_OPEN : MARKDOWN_TASK_DONE;
            } else if (list != nullptr && list->ordered) {
                parser.pending_marker = std::to_string(list->next_number++) + list->delimiter;
            } else {
                static const char* const BULLETS[] = {MARKDOWN_BULLET, MARKDOWN_NESTED_BULLET, MARKDOWN_DEEP_BULLET};
                const int lists = parser.containers.depth(ContainerKind::List);
                parser.pending_marker = BULLETS[lists > 0 ? (lists - 1) % 3 : 0];
            }
            parser.containers.push(Container{ContainerKind::Item});
            break;
        }
        case MD_BLOCK_HR:
            parser.open_leaf(MarkdownBlockKind::Rule);
            break;
        case MD_BLOCK_H:
            parser.open_leaf(MarkdownBlockKind::Heading).level = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
            break;
        case MD_BLOCK_CODE:
            parser.open_leaf(MarkdownBlockKind::Code);
            break;
        case MD_BLOCK_HTML:
            parser.open_leaf(MarkdownBlockKind::Html);
            break;
        case MD_BLOCK_P:
            parser.open_leaf(MarkdownBlockKind::Paragraph);
            break;
        case MD_BLOCK_TABLE: {
            MarkdownBlock& block = parser.open_leaf(MarkdownBlockKind::Table);
            block.first_run = static_cast<std::uint32_t>(parser.model.tables.size());
            parser.model.tables.emplace_back();
            parser.row = -1;
            break;
        }
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
            break;
        case MD_BLOCK_TR:
            if (parser.leaf >= 0 && parser.block_at(parser.leaf).kind == MarkdownBlockKind::Table) {
                MarkdownTable& table = parser.model.tables.back();
                table.row_cells.push_back(static_cast<std::uint32_t>(table.cell_runs.size()));
                parser.row = static_cast<int>(table.row_cells.size()) - 1;
                parser.cell = -1;
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (parser.row >= 0) {
                MarkdownTable& table = parser.model.tables.back();
                table.cell_runs.push_back(static_cast<std::uint32_t>(parser.model.runs.size()));
                parser.cell = static_cast<int>(table.cell_runs.size() - table.row_cells.back()) - 1;
                if (parser.row == 0) table.align.push_back(column_align(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align));
            }
            break;
    }
    return 0;
}

int leave_block(MD_BLOCKTYPE type, void*, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    switch (type) {
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
        case MD_BLOCK_LI:
            parser.close_leaf();
            if (type == MD_BLOCK_LI && !parser.pending_marker.empty()) {
                parser.open_leaf(MarkdownBlockKind::Paragraph);  // an empty item still shows its marker
                parser.close_leaf();
            }
            parser.containers.pop();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            parser.cell = -1;
            break;
        case MD_BLOCK_TR:
            // md4c fills a short row up with empty cells; a row stores none at its end, so a
            // long table of short rows costs what its text costs.
            if (parser.row >= 0) {
                MarkdownTable& table = parser.model.tables.back();
                const auto runs_end = static_cast<std::uint32_t>(parser.model.runs.size());
                while (table.cell_runs.size() > table.row_cells.back() && table.cell_runs.back() == runs_end) table.cell_runs.pop_back();
            }
            break;
        case MD_BLOCK_TABLE:
            parser.row = -1;
            parser.cell = -1;
            parser.close_leaf();
            break;
        case MD_BLOCK_HR:
        case MD_BLOCK_H:
        case MD_BLOCK_CODE:
        case MD_BLOCK_HTML:
        case MD_BLOCK_P:
            parser.close_leaf();
            break;
        default:
            break;
    }
    return 0;
}

int enter_span(MD_SPANTYPE type, void* detail, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    std::uint8_t style = parser.styles.back();
    int link = parser.links.back();
    switch (type) {
        case MD_SPAN_EM: style |= MARKDOWN_ITALIC; break;
        case MD_SPAN_STRONG: style |= MARKDOWN_BOLD; break;
        case MD_SPAN_DEL: style |= MARKDOWN_STRIKE; break;
        case MD_SPAN_CODE: style |= MARKDOWN_CODE; break;
        case MD_SPAN_IMG: style |= MARKDOWN_IMAGE; break;
        case MD_SPAN_A:
            link = parser.intern_link(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
            if (parser.stand_in_seen) return 1;
            break;
        default: break;
    }
    parser.styles.push_back(style);
    parser.links.push_back(link);
    return 0;
}

int leave_span(MD_SPANTYPE, void*, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    if (parser.styles.size() > 1) parser.styles.pop_back();
    if (parser.links.size() > 1) parser.links.pop_back();
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    const std::string_view content(data, size);
    if (parser.stand_in_at(content) != nullptr) parser.stand_in_seen = true;
    if (parser.stand_in_seen) return 1;  // stops md4c: the document is parsed again as written
    switch (type) {
        case MD_TEXT_NULLCHAR: parser.append("\xEF\xBF\xBD"); break;
        case MD_TEXT_BR: parser.hard_break(); break;
        case MD_TEXT_SOFTBR: parser.append(" "); break;
        case MD_TEXT_ENTITY: append_entity(parser, content); break;
        default: parser.append(content); break;
    }
    return 0;
}

}  // namespace

const char* alert_title(MarkdownAlert alert) {
    switch (alert) {
        case MarkdownAlert::Note: return "Note";
        case MarkdownAlert::Tip: return "Tip";
        case MarkdownAlert::Important: return "Important";
        case MarkdownAlert::Warning: return "Warning";
        case MarkdownAlert::Caution: return "Caution";
        case MarkdownAlert::None: break;
    }
    return "";
}

namespace {

// The source shown as it is, in one code block, as far as 32-bit offsets reach.
MarkdownModel verbatim_model(std::string_view source) {
    Parser parser;
    parser.open_leaf(MarkdownBlockKind::Code);
    std::size_t cut = std::min(source.size(), TEXT_LIMIT);
    while (cut > 0 && cut < source.size() && utf8::is_continuation(source[cut])) --cut;  // whole characters only
    parser.append(source.substr(0, cut));
    parser.close_leaf();
    return std::move(parser.model);
}

// What parsing reserved and did not fill goes back: a document of millions of tiny blocks
// would otherwise hold up to twice what it needs while it is shown.
MarkdownModel trimmed(MarkdownModel model) {
    model.blocks.shrink_to_fit();
    model.runs.shrink_to_fit();
    model.text.shrink_to_fit();
    model.tables.shrink_to_fit();
    return model;
}

}  // namespace

namespace {

// md4c builds a link's target afresh, scanning all of it, every time a reference to it is used
// and again when the link ends: a definition with a target of megabytes used a million times
// would take hours. So bare targets longer than this after "]:" are replaced by short names
// while md4c parses; the links get the targets back by name. Only targets md4c would pass on
// unchanged qualify (no escapes, entities, brackets or parentheses), so what shows is the same.
constexpr std::size_t LONG_TARGET = 1024;

bool plain_target_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '\\' && c != '&' && c != '(' && c != ')' && c != '<' && c != '>';
}

std::vector<StandIn> find_long_targets(std::string_view source) {
    std::vector<StandIn> found;
    for (std::size_t colon = source.find("]:"); colon != std::string_view::npos; colon = source.find("]:", colon + 1)) {
        std::size_t begin = colon + 2;
        while (begin < source.size() && (source[begin] == ' ' || source[begin] == '\t')) ++begin;
        if (begin < source.size() && source[begin] == '\r') ++begin;
        if (begin < source.size() && source[begin] == '\n') ++begin;
        while (begin < source.size() && (source[begin] == ' ' || source[begin] == '\t' || source[begin] == '>')) ++begin;
        std::size_t end = begin;
        while (end < source.size() && plain_target_byte(source[end])) ++end;
        const bool whole = end == source.size() || source[end] == ' ' || source[end] == '\t' || source[end] == '\r' || source[end] == '\n';
        if (end - begin >= LONG_TARGET && whole) found.push_back(StandIn{begin, end, 0, source.substr(begin, end - begin)});
        // A "]:" inside this run would find the rest of it, no longer and ending the same way:
        // the search goes on after it, so a source of "]:]:]:..." is read once.
        if (end > colon + 2) colon = end - 1;
    }
    return found;
}

std::string with_stand_ins(std::string_view source, std::vector<StandIn>& stand_ins) {
    std::string copy(source);
    for (std::size_t i = 0; i < stand_ins.size(); ++i) {
        const std::string name = "brisklet-target-" + std::to_string(i);
        StandIn& stand_in = stand_ins[i];
        stand_in.name_length = name.size();
        copy.replace(stand_in.begin, name.size(), name);
        std::fill(copy.begin() + static_cast<std::ptrdiff_t>(stand_in.begin + name.size()), copy.begin() + static_cast<std::ptrdiff_t>(stand_in.end), ' ');
    }
    return copy;
}

// Parses `source`; false when md4c gave up or a stand-in turned out to be text.
bool parse_into(Parser& parser, std::string_view source, const std::vector<StandIn>* stand_ins) {
    parser.source = source;
    parser.stand_ins = stand_ins;
    MD_PARSER callbacks{};
    callbacks.abi_version = 0;
    callbacks.flags = MD_DIALECT_GITHUB;
    callbacks.enter_block = enter_block;
    callbacks.leave_block = leave_block;
    callbacks.enter_span = enter_span;
    callbacks.leave_span = leave_span;
    callbacks.text = text;
    // md4c does not pass every callback's refusal on; the parser remembers it.
    if (md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &callbacks, &parser) != 0 || parser.stand_in_seen) return false;
    parser.close_leaf();
    return true;
}

}  // namespace

MarkdownModel parse_markdown(std::string_view source) {
    if (source.size() > TEXT_LIMIT) return verbatim_model(source);  // md4c counts in 32 bits
    if (std::vector<StandIn> stand_ins = find_long_targets(source); !stand_ins.empty()) {
        const std::string shortened = with_stand_ins(source, stand_ins);
        Parser parser;
        if (parse_into(parser, shortened, &stand_ins)) return trimmed(std::move(parser.model));
    }
    Parser parser;
    // md4c fails only when out of memory: show the source as it is rather than nothing.
    if (!parse_into(parser, source, nullptr)) return verbatim_model(source);
    return trimmed(std::move(parser.model));
}
