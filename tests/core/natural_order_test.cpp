/*
 * Checks the order in which file names are listed: runs of digits by value, letters without regard
 * to case, and raw bytes only to separate names that are otherwise equal. A table fixes single
 * pairs in both directions, a second test sorts awkward names and compares every pair with the
 * result, and a last one sorts a small folder.
 */
#include "core/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Reduces a comparison to -1, 0 or 1, so the tests rely on the sign of natural_compare and not on
// its size.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

TEST(NaturalOrder, ComparesNamesAsPeopleRead) {
    struct Case {
        const char* what;
        std::string a;
        std::string b;
        int order;  // -1: a first, 0: the same name, 1: b first
    };
    // Rows that end in a byte comparison follow from the encoding: "file01" comes before "file1"
    // because '0' is below '1', and １０ comes after 10 because a full-width digit starts with byte
    // EF. The long IMG_ numbers go beyond 64 bits, so an order that read them into an integer
    // would fail here.
    const Case CASES[] = {
        {"numbers by value", "file2.png", "file10.png", -1},
        {"numbers by value, many digits", "IMG_99999999999999999999.jpg", "IMG_100000000000000000000.jpg", -1},
        {"equal numbers, then what follows", "file10a", "file10b", -1},
        {"case does not order letters", "apple", "Banana", -1},
        {"case does not order letters, the other way", "Apple", "banana", -1},
        {"names equal but for case fall back on bytes", "File1", "file1", -1},
        {"leading zeros do not count", "007.jpg", "8.jpg", -1},
        {"names equal but for leading zeros fall back on bytes", "file01", "file1", -1},
        {"dots are characters", "x.9.png", "x.10.png", -1},
        {"a prefix comes first", "file", "file.txt", -1},
        {"a prefix comes first, by pieces", "file1", "file10", -1},
        {"space before dot", "a b.txt", "a.txt", -1},
        {"digits before letters", "1a", "a1", -1},
        {"digits after punctuation", "-1", "1", -1},
        {"the same name", "写真.png", "写真.png", 0},
        {"Japanese by code point", "あ.txt", "い.txt", -1},
        {"Japanese then a number", "写真2.jpg", "写真10.jpg", -1},
        {"full-width digits are numbers", "写真２.jpg", "写真１０.jpg", -1},
        {"full-width and ASCII digits of one value", "写真１０.jpg", "写真10.jpg", 1},  // by bytes at last
        {"full-width letters fold", "ＡＢ.txt", "ａｃ.txt", -1},
        {"accented capitals fold", "Émile", "étude", -1},
        {"Cyrillic capitals fold", "Бб", "бв", -1},
        {"ill-formed bytes are U+FFFD, then bytes", "caf\xE9", "caf\xE8", 1},
        {"ill-formed bytes after every letter", "caf\xE9", "cafz", 1},
        {"truncated sequence at the end", "a\xE3\x81", "a", 1},
        {"a lone full-width lead byte", "\xEF", "\xEF\xBC", -1},
        {"empty first", "", "a", -1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sign(natural_compare(c.a, c.b)), c.order);
        // The swapped call must give the opposite sign, and 0 must stay 0.
        EXPECT_EQ(sign(natural_compare(c.b, c.a)), -c.order);
    }
}

// Sorting needs a strict weak order: two names that compare one way both directions, or
// three that go round, would leave std::sort's result undefined. Every pair of a sorted list
// of awkward names must agree with the list's order.
TEST(NaturalOrder, IsATotalOrderOverAwkwardNames) {
    // No two names here have the same bytes. A repeated name would compare as 0 at two different
    // places and fail the check below.
    std::vector<std::string> names = {
        "file10.png", "file2.png", "File2.png", "file02.png", "file002.png", "file.png", "file", "FILE",
        "1x", "１a", "a", "1", "01", "１", "０１", "10", "９", "a1b2", "a01b02", "A1B2", "a1b10", "a-1",
        "写真１０.jpg", "写真10.jpg", "写真９.jpg", "写真.jpg", "caf\xE9", "caf\xE8", "cafe", "café", "Café", "cafz",
        "\xFF", "\xEF\xBC", "\xEF", "\xEF\xBC\x98x", "9", "", " ", "~", "Ω", "ω", "ｚ", "Ｚ", "z",
    };
    std::sort(names.begin(), names.end(), natural_less);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Comparing neighbours alone would miss a circle such as a < b, b < c, c < a. Agreement of
        // every pair with the positions i and j rules that out.
        for (std::size_t j = 0; j < names.size(); ++j) {
            SCOPED_TRACE(names[i] + " / " + names[j]);
            EXPECT_EQ(sign(natural_compare(names[i], names[j])), i < j ? -1 : (i == j ? 0 : 1));
        }
    }
}

TEST(NaturalOrder, SortsAFolderOfPictures) {
    std::vector<std::string> names = {"IMG_10.jpg", "img_9.jpg", "IMG_100.jpg", "IMG_1.jpg", "IMG_09.jpg", "img_1.jpg"};
    std::sort(names.begin(), names.end(), natural_less);
    // std::sort does not keep equal elements in their given order, so this list is fixed only
    // because ties are broken. IMG_09 and img_9 have the same value and letters; the byte of 'I'
    // is below that of 'i', so IMG_09 comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.jpg", "img_1.jpg", "IMG_09.jpg", "img_9.jpg", "IMG_10.jpg", "IMG_100.jpg"}));
}

}  // namespace
