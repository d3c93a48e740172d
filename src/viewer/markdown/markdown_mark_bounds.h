#pragma once
// md4c 0.4.8 (Debian 12's) spends more than linear time on a few inline shapes:
// - every bracket pair it weighs as a link or reference walks its paragraph's lines from the
//   first to find its own, so a paragraph of a million lines each holding "[a](" takes hours;
// - a pair weighed as a reference hashes all of its text when the document defines any
//   reference, so brackets nested a hundred thousand deep take minutes;
// - every "http://", "https://", "ftp://" or "www." that may start an autolink walks all the
//   marks after it in its paragraph, so a paragraph of a million web addresses takes hours;
// - each bracket costs it about 130 ns and 60 bytes, each emphasis delimiter about 60 ns, so one
//   paragraph of ten million of them takes seconds and half a gigabyte.
// So before md4c parses, the marks past a bound become plain text: past BLOCK_MARK_LIMIT
// brackets (or delimiters) in one block, or once the document's work on brackets and autolinks
// has passed a budget that grows with its size, the rest of a block's marks of that kind are shown
// as written. md4c sees those as PLAIN_MARK, a comma, at the same offset, and the parser takes
// shown text back from the source, so offsets and what shows stay as written. No real document
// comes near the bounds: for them nothing changes, and md4c parses the source itself.

#include <md4c.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace markdown_parse_detail {

// The kinds of mark a stretch makes plain.
enum PlainMarks : unsigned char {
    PLAIN_BRACKETS = 1,    // [ and ]
    PLAIN_DELIMITERS = 2,  // * _ ~
    PLAIN_AUTOLINKS = 4,   // the ':' of "http://", "https://" and "ftp://", the '.' of "www."
};

// A stretch of one block, in source offsets, whose marks of some kinds are text.
struct PlainStretch {
    std::size_t begin = 0;
    std::size_t end = 0;
    unsigned char marks = 0;
};

// What md4c sees instead of a mark that is text: punctuation like the brackets and delimiters
// (so the emphasis around it is read the same), which opens nothing and ends no entity.
constexpr char PLAIN_MARK = ',';

// md4c's parser with these callbacks, in the dialect both parses read: CommonMark with GitHub's
// tables, strikethrough, task lists and permissive autolinks.
inline MD_PARSER md4c_parser(int (*enter_block)(MD_BLOCKTYPE, void*, void*), int (*leave_block)(MD_BLOCKTYPE, void*, void*),
                             int (*enter_span)(MD_SPANTYPE, void*, void*), int (*leave_span)(MD_SPANTYPE, void*, void*),
                             int (*text)(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*)) {
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = enter_block;
    parser.leave_block = leave_block;
    parser.enter_span = enter_span;
    parser.leave_span = leave_span;
    parser.text = text;
    return parser;
}

constexpr std::size_t BLOCK_MARK_LIMIT = 100'000;

// Work, in md4c's steps of one or two nanoseconds. md4c walks a paragraph's lines up to each
// bracket pair's closer; it hashes a pair's text when the document defines any reference
// (LABEL_WEIGHT steps a byte), or joins it when it spans lines (one a byte); it walks the marks
// left open after each autolink start. markdown_mark_weight.h over-estimates that. Real documents
// weigh a few steps a byte; the budget allows 16, and 50 million more for a small one, so a
// hostile 10 MB document costs md4c about half a second at most.
constexpr double LABEL_WEIGHT = 10.0;
inline double mark_work_budget(std::size_t source_size) { return 5e7 + 16.0 * static_cast<double>(source_size); }

// Whether `source` might pass a bound, weighing each run of non-blank lines as if it were one
// block: false for nearly every real document, which then needs nothing more.
bool may_pass_mark_bounds(std::string_view source);

// The stretches of `source` whose marks are to be text, in source order: empty for every real
// document. When may_pass_mark_bounds says it must, parses `source` once with md4c, marks made
// plain, to find its blocks, and weighs each.
std::vector<PlainStretch> find_plain_stretches(std::string_view source);

// `source` with the marks of `stretches` replaced by PLAIN_MARK.
void make_plain(std::string& source, const std::vector<PlainStretch>& stretches);

}  // namespace markdown_parse_detail
