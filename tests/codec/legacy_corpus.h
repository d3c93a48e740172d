#pragma once
// Real sentences in their legacy encodings at lengths from 20 bytes to a few kilobytes,
// converted with the C library's iconv. Shared by the decoding test and brisklet-bench.

#include <iconv.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace legacy_corpus {

struct Sample {
    std::string language;
    std::string encoding;  // iconv name
    std::size_t target_bytes = 0;
    std::string utf8;     // what decoding must give back
    std::string encoded;  // the bytes of the file
};

inline constexpr std::size_t LENGTHS[] = {20, 40, 80, 160, 400, 1000, 3000};

inline std::optional<std::string> iconv_convert(const std::string& utf8, const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in_ptr = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

// The longest prefix of `text`, cut at a character boundary, whose encoding fits `limit`.
inline std::optional<Sample> cut_sample(const std::string& text, const std::string& encoding, std::size_t limit) {
    std::optional<Sample> best;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        const std::string prefix = text.substr(0, next);
        auto encoded = iconv_convert(prefix, encoding);
        if (!encoded || encoded->size() > limit) break;
        best = Sample{"", encoding, limit, prefix, std::move(*encoded)};
        pos = next;
    }
    return best;
}

inline std::vector<Sample> load(const std::string& tsv_path) {
    std::ifstream in(tsv_path);
    std::map<std::pair<std::string, std::string>, std::string> groups;
    std::vector<std::pair<std::string, std::string>> order;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        const auto key = std::make_pair(line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1));
        if (!groups.count(key)) order.push_back(key);
        groups[key] += line.substr(tab2 + 1);
        groups[key] += key.first == "de" || key.first == "fr" || key.first == "ru" || key.first == "ko" ? " " : "";
    }
    std::vector<Sample> samples;
    for (const auto& key : order) {
        std::string text = groups[key];
        while (text.size() < 12000) text += groups[key];  // long enough for the largest length
        for (const std::size_t length : LENGTHS) {
            auto sample = cut_sample(text, key.second, length);
            if (!sample) continue;
            sample->language = key.first;
            samples.push_back(std::move(*sample));
        }
    }
    return samples;
}

}  // namespace legacy_corpus
