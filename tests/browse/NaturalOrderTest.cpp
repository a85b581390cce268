#include "browse/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace umbravue::browse {
namespace {

TEST(NaturalOrder, SortsNamesAsAPersonWould)
{
    const std::vector<std::vector<std::string>> sorted = {
        {"IMG_2.jpg", "IMG_10.jpg", "IMG_100.jpg"},
        {"a.jpg", "B.jpg", "c.jpg"},
        {"img1", "IMG2", "img10"},
        {"file", "file1", "file1a", "file2"},
        {"x9", "x00010"},  // digit runs by value, leading zeros aside
        {"99999999999999999999", "100000000000000000000"},  // longer than any integer type
        {"Альбом 2", "альбом 10", "Берег"},                 // Cyrillic capitals fold too
        {"ёлка", "ЁЛКА2"},
        {"A.jpg", "a.jpg"},   // equal but for case: bytes decide
        {"07.jpg", "7.jpg"},  // equal value: bytes decide ("0" < "7")
    };
    for (const auto& expected : sorted) {
        std::vector<std::string> names(expected.rbegin(), expected.rend());
        std::sort(names.begin(), names.end(), naturalLess);
        EXPECT_EQ(names, expected);
    }
}

// Names that mix digits, case, non-UTF-8 bytes, multi-byte letters and long digit runs.
const std::vector<std::string> awkwardNames = {
    "",
    "0",
    "00",
    "000",
    "1",
    "01",
    "a",
    "A",
    "a0",
    "a00",
    "a1",
    "a01",
    "a1b",
    "a01b",
    "\xff",
    "\xc3",
    "\xd0\x90",
    "\xd0\xb0",
    "\xe2\x82\xac",
    "a\xff",
    "_",
    "~",
    "9a",
    "9A",
    "10",
    "/",
    ":",
    "img_2024-05-17 holiday 0001.jpg",
    "IMG_2024-05-17 holiday 001.jpg",
    "img_2024-05-17 holiday 0002.jpg",
    std::string(300, '7'),
    std::string(299, '9'),
    "x" + std::string(300, '1'),
    "x" + std::string(254, '1') + "a",
};

int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(NaturalOrder, SortKeysOrderLikeTheComparison)
{
    for (const auto& a : awkwardNames)
        for (const auto& b : awkwardNames)
            EXPECT_EQ(sign(naturalSortKey(a).compare(naturalSortKey(b))),
                      sign(naturalCompare(a, b)))
                << a << " / " << b;
}

TEST(NaturalOrder, IsATotalOrderOverAwkwardNames)
{
    // Irreflexive, asymmetric and transitive; a broken comparator makes std::sort misbehave.
    const auto& names = awkwardNames;
    for (const auto& a : names) {
        EXPECT_FALSE(naturalLess(a, a)) << a;
        for (const auto& b : names) {
            if (a != b) {
                EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << a << " / " << b;
            }
            for (const auto& c : names) {
                if (naturalLess(a, b) && naturalLess(b, c)) {
                    EXPECT_TRUE(naturalLess(a, c)) << a << " " << b << " " << c;
                }
            }
        }
    }
}

}  // namespace
}  // namespace umbravue::browse
