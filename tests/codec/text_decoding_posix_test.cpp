#include "codec/text_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// A text fed to the detector in pieces, as a file read a piece at a time is, gets the guess the
// whole text gets: short samples (which are looked at twice) and long runs of them (past the
// detector's blocks), in pieces of every size around those blocks.
TEST(LegacyEncodingDetector, PiecesGetTheWholeTextsGuess) {
    const auto samples = legacy_corpus::load(BRISKLET_TEST_DATA "/text/sentences.tsv");
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        texts.push_back(samples[i].encoded);
        if (i % 5 != 0) continue;
        std::string long_text;
        while (long_text.size() < 150'000) long_text += samples[i].encoded + "\n";
        texts.push_back(long_text);
    }
    for (const std::string& text : texts) {
        const std::string whole = detect_legacy_encoding(text);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65535}, std::size_t{65536}, std::size_t{70'000}}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes in pieces of " + std::to_string(piece));
            LegacyEncodingDetector detector;
            for (std::size_t at = 0; at < text.size(); at += piece) detector.feed(std::string_view(text).substr(at, piece));
            EXPECT_EQ(detector.finish(), whole);
        }
    }
}
