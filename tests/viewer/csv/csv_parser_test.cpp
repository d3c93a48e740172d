/*
 * Checks how CSV text becomes records, and then a document with its row count, column count and
 * amount columns, or an error when the table is empty. One table of texts and expected records
 * drives two tests: the first parses each text whole, the second cuts it into pieces and joins the
 * results. In the second, a piece can only be parsed with the state left by the text before it, so
 * the pieces go through in order. Other tests cover field lengths, offsets beyond 32 bits, header
 * names and a cancelled parse.
 */
#include "viewer/csv/csv_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "viewer/csv/csv_loader.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// Copies the fields into nested vectors of strings, which compare with == and print in full when a
// check fails. A list is added before its fields are read, so records and lists stay one to one.
Records to_lists(const CsvRecords& records) {
    Records lists;
    for (std::size_t record = 0; record < records.record_count(); ++record) {
        lists.emplace_back();
        for (std::size_t field = 0; field < records.field_count(record); ++field)
            lists.back().emplace_back(records.field(record, field));
    }
    return lists;
}

using namespace std::string_literals;

struct ParseCase {
    const char* name;
    // A std::string rather than a char pointer, so that a text holding NUL bytes keeps its full
    // length; those cases need the s suffix on their literals.
    std::string text;
    Records expected;
};
// A line end closes a record, so "a,b\n\n" has a second, blank record, while one final line feed
// adds none. A pair of quotes alone gives no record, but the same pair with a line feed after it
// gives one empty field. In the case of quote pairs beside line ends, the first field keeps its CR
// LF because it is quoted; then the lone CR ends the first record and the CR LF after it ends a
// blank one.
const ParseCase PARSE_CASES[] = {
    {"final line feed", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
    {"no final line feed", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
    {"comma inside quotes", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
    {"doubled quotes", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
    {"text after a closing quote", "\"ab\"cd", {{"abcd"}}},
    {"quote in the middle of a field", "ab\"cd\"ef", {{"abcdef"}}},
    {"CR LF kept inside quotes", "\"x\r\ny\",z\r\nw", {{"x\r\ny", "z"}, {"w"}}},
    {"blank line between records", "a,b\n\nc", {{"a", "b"}, {""}, {"c"}}},
    {"final blank line", "a,b\n\n", {{"a", "b"}, {""}}},
    {"unterminated quote", "h\na,\"unterminated", {{"h"}, {"a", "unterminated"}}},
    {"unterminated quote over a line break", "x\"\ny", {{"x\ny"}}},
    {"mixed line ends", "a\rb\r\nc\nd\r", {{"a"}, {"b"}, {"c"}, {"d"}}},
    {"two lone CRs leave a blank record", "a\r\rb", {{"a"}, {""}, {"b"}}},
    {"uneven rows", "a,b,c\nd\ne,f,g,h", {{"a", "b", "c"}, {"d"}, {"e", "f", "g", "h"}}},
    {"empty fields", ",\n,,", {{"", ""}, {"", "", ""}}},
    {"doubled quote at the very end", "\"a\"\"", {{"a\""}}},
    {"closing quote at the very end", "\"a\"", {{"a"}}},
    {"NUL bytes are ordinary", "a\0b,c"s, {{"a\0b"s, "c"}}},
    {"multi-byte text", "名前,金額\n山田,１２３", {{"名前", "金額"}, {"山田", "１２３"}}},
    {"empty text", "", {}},
    {"lone pair of quotes", "\"\"", {}},
    {"lone quote", "\"", {}},
    {"quoted empty field then a line feed", "\"\"\n", {{""}}},
    {"quote pairs and line ends side by side", "\"a\"\"\r\n\"\"\",\r\r\n\"\"\"\"x\n", {{"a\"\r\n\"", ""}, {""}, {"\"x"}}},
    {"quoted field of line breaks only", "\"\r\n\r\"\r\n,\"\n\"", {{"\r\n\r"}, {"", "\n"}}},
};

// A text parsed as pieces cut at the given points, each on its own from what the text before
// it leaves open, and put together as the feed of a large file does.
Records parse_in_pieces(std::string_view text, const std::vector<std::size_t>& cuts) {
    CsvRecords records;
    CsvAssembler assembler;
    CsvParseScratch scratch;
    CsvAssembler::Chunks chunks;
    CsvParseStart start;
    std::size_t at = 0;
    // One pass more than there are cuts: the last piece runs to the end of the text. The cuts must
    // ascend, since each piece begins where the one before it ended.
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
        const std::string_view piece = text.substr(at, end - at);
        // The state after this piece is worked out from the state before it, and start must stay
        // unchanged until the piece is parsed below. With x"\ny cut after the quote, the second
        // piece starts inside quotes, so its line feed belongs to the field "x\ny".
        const CsvParseStart next = parse_start_after(piece, start);
        assembler.add(parse_csv_piece(piece, start, scratch), chunks);
        start = next;
        at = end;
    }
    // Comes after the last piece and before the chunks are read: a text without a final line feed
    // has a last record that no line end has closed.
    assembler.finish(chunks);
    for (auto& chunk : chunks) records.append(std::move(chunk));
    return to_lists(records);
}

}  // namespace

TEST(ParseCsv, QuotesLineEndsAndTheEndOfText) {
    for (const ParseCase& c : PARSE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_lists(parse_csv(c.text)), c.expected);
    }
}

// However the text is cut into pieces (a quote pair, a CR LF, a field, a record or a multi-byte
// character cut anywhere), the pieces parsed apart give the records of the whole: cut once at
// every point, and into pieces of every small size.
TEST(ParseCsv, PiecesParsedApartGiveTheWholeTextsRecords) {
    for (const ParseCase& c : PARSE_CASES) {
        SCOPED_TRACE(c.name);
        // Both ends are included, so the first or the second piece may be empty.
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_EQ(parse_in_pieces(c.text, {cut}), c.expected);
        }
        for (std::size_t size = 1; size <= 4; ++size) {
            SCOPED_TRACE("pieces of " + std::to_string(size));
            std::vector<std::size_t> cuts;
            // Stops short of the text's end, so no empty piece follows the last one. An empty text
            // gets no cuts and is parsed as a single empty piece.
            for (std::size_t at = size; at < c.text.size(); at += size) cuts.push_back(at);
            EXPECT_EQ(parse_in_pieces(c.text, cuts), c.expected);
        }
    }
}

// Fields are copied out in blocks of bytes, past the quotes removed before them: plain and
// quoted fields of every length up to a few blocks, after any number of removed quotes, come
// out whole.
TEST(ParseCsv, FieldsOfEveryLengthAfterRemovedQuotes) {
    Records expected;
    std::string text;
    for (std::size_t length = 0; length < 40; ++length) {
        const std::string plain(length, static_cast<char>('a' + length % 26));
        // The quote sits in the middle: length 5 gives qq"rrr, written in the text as "qq""rrr".
        const std::string with_quote = std::string(length / 2, 'q') + '"' + std::string(length - length / 2, 'r');
        expected.push_back({plain, with_quote, plain + "\xE3\x81\x82", ""});
        // Each record loses three quotes: the opening one, one of the doubled pair and the closing
        // one. The distance between a field's place in the text and its place in the result
        // therefore grows from record to record. The comma before the CR LF makes the empty fourth
        // field.
        text += plain + ",\"" + std::string(length / 2, 'q') + "\"\"" + std::string(length - length / 2, 'r') + "\"," + plain +
                "\xE3\x81\x82,\r\n";
    }
    EXPECT_EQ(to_lists(parse_csv(text)), expected);
}

TEST(ParseCsv, FieldOffsetsGrowPastThirtyTwoBits) {
    OffsetList offsets;
    offsets.push_back(7);
    // The largest value that fits in 32 bits, followed by one that does not. The values stored
    // before the change must read back unchanged, and so must a small one added after it.
    offsets.push_back(0xFFFFFFFFull);
    offsets.push_back(0x1'0000'0003ull);
    offsets.push_back(9);
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0], 7u);
    EXPECT_EQ(offsets[1], 0xFFFFFFFFull);
    EXPECT_EQ(offsets[2], 0x1'0000'0003ull);
    EXPECT_EQ(offsets[3], 9u);
}

TEST(FindAmountColumns, SuffixAfterTrimming) {
    // The name must end in the suffix once spaces, tabs and the ideographic space are trimmed, so
    // 金額（円） and 金額x do not count. The nine columns outnumber the seven names, and the two without
    // a name are false.
    const std::vector<std::string_view> header = {"合計金額", "\u3000残高 ", "請求額", "金額（円）", "総額", " 金額\t", "金額x"};
    const std::vector<bool> expected = {true, true, true, false, true, true, false, false, false};
    EXPECT_EQ(find_amount_columns(header, 9), expected);
}

TEST(BuildCsvDocument, HeaderRowsColumnsAndEmptyTables) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t rows;
        std::size_t columns;
        std::vector<bool> amounts;
    };
    // The first row after the header has three fields under two names, so the table has three
    // columns and the unnamed one is no amount column. The header itself is not counted as a row.
    const Case CASES[] = {
        {"longest row sets the column count", "品名,金額\nりんご,100,extra\n", 1, 3, {false, true, false}},
        {"short header", "a\n1,2\n3", 2, 2, {false, false}},
        {"header only", "日付,残高\n", 0, 2, {false, true}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Document document = document_from(build_csv_document(c.text, c.text.size()));
        const auto* csv = std::get_if<CsvDoc>(&document);
        // Ends the test here if the document holds something else, before the pointer is used
        // below.
        ASSERT_NE(csv, nullptr);
        EXPECT_EQ(csv->row_count(), c.rows);
        EXPECT_EQ(csv->column_count, c.columns);
        EXPECT_EQ(csv->amount_columns, c.amounts);
        EXPECT_EQ(csv->file_size, c.text.size());
        EXPECT_FALSE(csv->sort_column.has_value());
        EXPECT_TRUE(csv->sort_ascending);
        EXPECT_EQ(csv->font_size, 14.0f);
    }
    for (const char* empty : {"", "\"\"", "\""}) {
        SCOPED_TRACE(empty);
        Document document = document_from(build_csv_document(empty, 0));
        ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
        EXPECT_EQ(std::get<ErrorDoc>(document).message, "空のCSVファイルです");
    }
}

// A load on its worker thread may stop the parse: cancelled, it ends at its first check with
// part of the table (which the load drops).
TEST(ParseCsv, ACancelledParseEndsEarly) {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += std::to_string(i) + ",\"a, b\",c\n";
    const std::size_t records = parse_csv(text).record_count();
    EXPECT_EQ(records, 200'000u);
    // A signal that is watched but not cancelled must not change the result, only count the work
    // done.
    WorkSignal watched;
    EXPECT_EQ(parse_csv(text, WorkPass(watched)).record_count(), records);
    EXPECT_GT(watched.done(), 0u);
    WorkSignal stopped;
    // Cancelled before the parse starts, so the outcome does not depend on the timing of threads.
    stopped.cancel();
    EXPECT_LT(parse_csv(text, WorkPass(stopped)).record_count(), records / 2);
}
