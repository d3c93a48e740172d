#include "viewer/markdown/markdown_parse.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "core/ascii.h"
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
    int leaf = -1;  // index of the block being filled, or -1
    bool leaf_implicit = false;  // a tight list item's text, which md4c gives without a paragraph
    std::string pending_marker;
    int row = -1, cell = -1;

    Container* innermost(ContainerKind kind) { return containers.innermost(kind); }

    // A link target stored once, however many links use it.
    int intern_link(const MD_ATTRIBUTE& href) {
        const std::string_view target = href.text != nullptr ? std::string_view(href.text, href.size) : std::string_view();
        const bool in_source = !target.empty() && target.data() >= source.data() && target.data() + target.size() <= source.data() + source.size();
        const std::uint64_t key = in_source ? (static_cast<std::uint64_t>(target.data() - source.data()) << 32) | target.size() : 0;
        if (in_source) {
            if (const auto found = link_at.find(key); found != link_at.end()) return found->second;
        }
        int index = -1;
        if (const auto found = link_text.find(target); found != link_text.end()) {
            index = found->second;
        } else {
            index = static_cast<int>(model.links.size());
            model.links.emplace_back(target);
            link_text.emplace(model.links.back(), index);
        }
        if (in_source) link_at.emplace(key, index);
        return index;
    }

    MarkdownBlock& open_leaf(MarkdownBlockKind kind) {
        close_leaf();
        MarkdownBlock block;
        block.kind = kind;
        block.list_depth = containers.depth(ContainerKind::Item);
        block.quote_depth = containers.depth(ContainerKind::Quote);
        if (const Container* quote = innermost(ContainerKind::Quote)) block.alert = quote->alert;
        if (const Container* list = innermost(ContainerKind::List)) block.tight = list->tight && block.list_depth > 0;
        block.marker = std::move(pending_marker);
        pending_marker.clear();
        model.blocks.push_back(std::move(block));
        leaf = static_cast<int>(model.blocks.size()) - 1;
        leaf_implicit = false;
        return model.blocks.back();
    }

    void close_leaf() {
        if (leaf < 0) return;
        MarkdownBlock& block = model.blocks[static_cast<std::size_t>(leaf)];
        if (block.kind == MarkdownBlockKind::Code || block.kind == MarkdownBlockKind::Html) {
            // Laid out and drawn as one monospace run; the final line break is no line of its own.
            if (block.runs.empty()) block.runs.push_back(MarkdownRun{std::string(), MARKDOWN_CODE, -1});
            std::string& code = block.runs[0].text;
            while (!code.empty() && code.back() == '\n') code.pop_back();
        }
        detect_alert();
        if (Container* quote = innermost(ContainerKind::Quote)) quote->first_block = false;
        leaf = -1;
        leaf_implicit = false;
    }

    std::vector<MarkdownRun>* runs() {
        if (leaf < 0) {
            open_leaf(MarkdownBlockKind::Paragraph);
            leaf_implicit = true;
        }
        MarkdownBlock& block = model.blocks[static_cast<std::size_t>(leaf)];
        if (block.kind == MarkdownBlockKind::Table) {
            if (row < 0 || cell < 0) return nullptr;
            return &model.tables[static_cast<std::size_t>(block.table)].rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)];
        }
        return &block.runs;
    }

    void append(std::string_view text) {
        MarkdownBlock* block = leaf >= 0 ? &model.blocks[static_cast<std::size_t>(leaf)] : nullptr;
        if (block != nullptr && (block->kind == MarkdownBlockKind::Code || block->kind == MarkdownBlockKind::Html)) {
            if (block->runs.empty()) block->runs.push_back(MarkdownRun{std::string(), MARKDOWN_CODE, -1});
            block->runs[0].text.append(text);
            return;
        }
        std::vector<MarkdownRun>* target = runs();
        if (target == nullptr) return;
        const std::uint8_t style = styles.back();
        const int link = links.back();
        if (!target->empty() && target->back().style == style && target->back().link == link && target->back().text != "\n") {
            target->back().text.append(text);
        } else {
            target->push_back(MarkdownRun{std::string(text), style, link});
        }
    }

    void hard_break() {
        if (std::vector<MarkdownRun>* target = runs()) target->push_back(MarkdownRun{"\n", styles.back(), links.back()});
    }

    // A quote whose first paragraph starts with "[!NOTE]" (or another kind) is an alert: the
    // marker becomes a title block, and every block of the quote takes the alert's colour.
    void detect_alert() {
        Container* quote = innermost(ContainerKind::Quote);
        if (quote == nullptr || !quote->first_block || leaf < 0) return;
        MarkdownBlock& block = model.blocks[static_cast<std::size_t>(leaf)];
        if (block.kind != MarkdownBlockKind::Paragraph || block.runs.empty() || block.runs[0].style != 0) return;
        static const std::pair<const char*, MarkdownAlert> KINDS[] = {{"[!NOTE]", MarkdownAlert::Note},
                                                                      {"[!TIP]", MarkdownAlert::Tip},
                                                                      {"[!IMPORTANT]", MarkdownAlert::Important},
                                                                      {"[!WARNING]", MarkdownAlert::Warning},
                                                                      {"[!CAUTION]", MarkdownAlert::Caution}};
        std::string& first = block.runs[0].text;
        for (const auto& [marker, alert] : KINDS) {
            const std::size_t length = std::char_traits<char>::length(marker);
            if (!ascii_starts_with_ignoring_case(first, marker)) continue;
            // The marker must stand alone on its line.
            if (first.size() > length && first[length] != ' ' && first[length] != '\n') continue;
            std::size_t cut = length;
            while (cut < first.size() && first[cut] == ' ') ++cut;
            first.erase(0, cut);
            if (first.empty()) block.runs.erase(block.runs.begin());
            if (!block.runs.empty() && block.runs[0].text == "\n") block.runs.erase(block.runs.begin());
            quote->alert = alert;
            block.alert = alert;
            MarkdownBlock title;
            title.kind = MarkdownBlockKind::AlertTitle;
            title.alert = alert;
            title.quote_depth = block.quote_depth;
            title.list_depth = block.list_depth;
            title.marker = std::move(block.marker);
            block.marker.clear();
            title.runs.push_back(MarkdownRun{alert_title(alert), MARKDOWN_BOLD, -1});
            const auto at = model.blocks.begin() + leaf;
            if (block.runs.empty()) {
                *at = std::move(title);
            } else {
                model.blocks.insert(at, std::move(title));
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
                parser.pending_marker = li->task_mark == ' ' ? "\u2610" : "\u2611";
            } else if (list != nullptr && list->ordered) {
                parser.pending_marker = std::to_string(list->next_number++) + list->delimiter;
            } else {
                static const char* const BULLETS[] = {"\u2022", "\u25E6", "\u25AA"};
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
            block.table = static_cast<int>(parser.model.tables.size());
            parser.model.tables.emplace_back();
            parser.row = -1;
            break;
        }
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
            break;
        case MD_BLOCK_TR:
            if (parser.leaf >= 0 && parser.model.blocks[static_cast<std::size_t>(parser.leaf)].kind == MarkdownBlockKind::Table) {
                parser.model.tables.back().rows.emplace_back();
                parser.row = static_cast<int>(parser.model.tables.back().rows.size()) - 1;
                parser.cell = -1;
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (parser.row >= 0) {
                MarkdownTable& table = parser.model.tables.back();
                auto& cells = table.rows[static_cast<std::size_t>(parser.row)];
                cells.emplace_back();
                parser.cell = static_cast<int>(cells.size()) - 1;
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
                auto& cells = parser.model.tables.back().rows[static_cast<std::size_t>(parser.row)];
                while (!cells.empty() && cells.back().empty()) cells.pop_back();
                cells.shrink_to_fit();
            }
            break;
        case MD_BLOCK_TABLE:
            if (parser.leaf >= 0 && parser.model.blocks[static_cast<std::size_t>(parser.leaf)].kind == MarkdownBlockKind::Table) {
                MarkdownTable& table = parser.model.tables.back();
                table.columns = table.align.size();
                for (const auto& cells : table.rows) table.columns = std::max(table.columns, cells.size());
            }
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

MarkdownModel parse_markdown(std::string_view source) {
    Parser parser;
    parser.source = source;
    if (source.size() > 0xFFFFFFFFu) {  // md4c counts in 32 bits
        MarkdownBlock block;
        block.kind = MarkdownBlockKind::Code;
        block.runs.assign(1, MarkdownRun{std::string(source), MARKDOWN_CODE, -1});
        parser.model.blocks.push_back(std::move(block));
        return std::move(parser.model);
    }
    MD_PARSER callbacks{};
    callbacks.abi_version = 0;
    callbacks.flags = MD_DIALECT_GITHUB;
    callbacks.enter_block = enter_block;
    callbacks.leave_block = leave_block;
    callbacks.enter_span = enter_span;
    callbacks.leave_span = leave_span;
    callbacks.text = text;
    if (md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &callbacks, &parser) != 0) {
        // md4c fails only when out of memory: show the source as it is rather than nothing.
        MarkdownModel fallback;
        MarkdownBlock block;
        block.kind = MarkdownBlockKind::Code;
        block.runs.assign(1, MarkdownRun{std::string(source), MARKDOWN_CODE, -1});
        fallback.blocks.push_back(std::move(block));
        return fallback;
    }
    parser.close_leaf();
    return std::move(parser.model);
}
