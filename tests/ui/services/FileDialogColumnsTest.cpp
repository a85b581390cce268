/*
 * Checks the Russian text of byte counts: the noun's form follows the number below 1024, larger
 * sizes get one decimal and a unit.
 */
#include "ui/services/FileDialogColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(RussianFileSize, ReadsInRussianWithTheRightWordAndUnit)
{
    // 1023 * 1024 + 1000 bytes are about 1023.98 КБ, which would round to 1024,0, so 1,0 МБ is
    // expected.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 байт"},
        {1, "1 байт"},
        {2, "2 байта"},
        {4, "4 байта"},
        {5, "5 байт"},
        {11, "11 байт"},
        {12, "12 байт"},
        {21, "21 байт"},
        {22, "22 байта"},
        {112, "112 байт"},
        {1023, "1\u00a0023 байта"},
        {1024, "1,0 КБ"},
        {1536, "1,5 КБ"},
        {1023 * 1024 + 1000, "1,0 МБ"},
        {qint64(3) << 30, "3,0 ГБ"},
        {qint64(1) << 40, "1,0 ТБ"},
        {qint64(2048) << 50, "2\u00a0048,0 ПБ"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(umbravue::ui::russianFileSize(bytes).toStdString(), text) << bytes;
}

}  // namespace
