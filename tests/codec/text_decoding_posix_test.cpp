#include "codec/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/legacy_corpus.h"

// The samples are encoded with the C library's iconv, which only POSIX systems bring.
// Short legacy-encoded sentences must come back as they were written. The figures of the
// whole table go into the bench (brisklet-bench text-quality); here the floor is that every
// sample of 80 bytes or more decodes back, and most shorter ones do.
TEST(DecodeText, LegacyEncodedSentencesDecodeBack) {
    const auto samples = legacy_corpus::load(BRISKLET_TEST_DATA "/text/sentences.tsv");
    ASSERT_GE(samples.size(), 40u);
    std::size_t short_ok = 0, short_total = 0;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.language + " " + sample.encoding + " " + std::to_string(sample.encoded.size()) + " bytes");
        const bool ok = decode_text(sample.encoded) == sample.utf8;
        if (sample.target_bytes >= 80) {
            EXPECT_TRUE(ok) << "guessed " << detect_legacy_encoding(sample.encoded);
        } else {
            ++short_total;
            short_ok += ok ? 1 : 0;
        }
    }
    EXPECT_GE(short_ok * 4, short_total * 3) << short_ok << " of " << short_total << " short samples";
}
