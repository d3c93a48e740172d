#pragma once
// md4c builds a link's target afresh, scanning all of it, every time a reference to it is used
// and again when the link ends: a definition with a target of megabytes used a million times
// would take hours. So bare targets longer than LONG_TARGET after "]:" are replaced by short
// names while md4c parses; the links get the targets back by name. Only targets md4c would
// pass on unchanged qualify (no escapes, entities, brackets or parentheses), so what shows is
// the same.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace markdown_parse_detail {

// A long link target replaced, in the copy of the source md4c parses, by a short name padded
// with spaces to the same length, so every offset stays where it was.
struct StandIn {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t name_length = 0;
    std::string_view target;  // as written in the source
};

// The long bare targets of `source`'s link reference definitions, in source order.
std::vector<StandIn> find_long_targets(std::string_view source);

// A copy of `source` with each target replaced by its stand-in's name (filled in here).
std::string with_stand_ins(std::string_view source, std::vector<StandIn>& stand_ins);

// The stand-in whose place in `source` overlaps `text`, if any.
const StandIn* stand_in_overlapping(const std::vector<StandIn>& stand_ins, std::string_view source, std::string_view text);

}  // namespace markdown_parse_detail
