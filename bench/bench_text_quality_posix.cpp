// brisklet-bench text-quality TSV: the real sentences of the decoding tests in their legacy
// encodings (made with the C library's iconv): how many decode back, by language and length.

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_commands.h"
#include "codec/text_decoding.h"
#include "tests/codec/legacy_corpus.h"

namespace bench {

int run_text_quality(const char* tsv) {
    const auto samples = legacy_corpus::load(tsv);
    if (samples.empty()) {
        std::fprintf(stderr, "no samples in %s\n", tsv);
        return 1;
    }
    std::map<std::string, std::pair<int, int>> by_group, by_length;
    int ok_total = 0;
    for (const auto& sample : samples) {
        const bool ok = decode_text(sample.encoded) == sample.utf8;
        ok_total += ok;
        auto& group = by_group[sample.language + " " + sample.encoding];
        group.first += ok;
        ++group.second;
        char length[32];
        std::snprintf(length, sizeof length, "%5zu", sample.target_bytes);
        auto& bucket = by_length[length];
        bucket.first += ok;
        ++bucket.second;
        if (!ok)
            std::printf("miss  %s %-12s %4zu bytes  guessed %s\n", sample.language.c_str(), sample.encoding.c_str(),
                        sample.encoded.size(), detect_legacy_encoding(sample.encoded).c_str());
    }
    for (const auto& [name, counts] : by_group) std::printf("group  %-18s %d/%d\n", name.c_str(), counts.first, counts.second);
    for (const auto& [name, counts] : by_length) std::printf("up to %s bytes  %d/%d\n", name.c_str(), counts.first, counts.second);
    std::printf("total  %d/%zu\n", ok_total, samples.size());
    return 0;
}

}  // namespace bench
