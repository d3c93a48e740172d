// brisklet-bench text-quality needs iconv to make its samples; Windows has none.

#include <cstdio>

#include "bench/bench_commands.h"

namespace bench {

int run_text_quality(const char*) {
    std::fprintf(stderr, "text-quality makes its samples with iconv, which this system lacks\n");
    return 2;
}

}  // namespace bench
