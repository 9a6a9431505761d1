// The one decoder for screen texts, and what it makes of item fields cut to their widths.

#include "platform/DisplayText.h"

#include "gopher/GopherItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

} // namespace

TEST(DisplayTextTest, Utf8WhereValidLatin1Otherwise) {
    const struct {
        std::string bytes;
        QString text;
    } cases[] = {
        {"", QString()},
        {"plain", QStringLiteral("plain")},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         QStringLiteral("Gr\u00fc\u00dfe")},
        {"Gr\xFC\xDF"
         "e",
         QStringLiteral("Gr\u00fc\u00dfe")},
        {"\xE2\x82\xAC 5", QStringLiteral("\u20ac 5")},
        // One byte that is no UTF-8 makes the whole text Latin-1.
        {"\xC3\xA9\xE9", QStringLiteral("\u00c3\u00a9\u00e9")},
        {"<b>bold</b>", QStringLiteral("<b>bold</b>")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeDisplayText(c.bytes), c.text) << c.bytes;
}

TEST(DisplayTextTest, DocumentsDecideLineByLine) {
    EXPECT_EQ(DecodeDocumentText("caf\xC3\xA9\r\ncaf\xE9\r\n\xE2\x82\xAC"),
              QStringLiteral("caf\u00e9\r\ncaf\u00e9\r\n\u20ac"));
}

// A long display string of "é" cut at the field's width must still show as "é", not as the
// Latin-1 reading of its bytes.
TEST(DisplayTextTest, FieldsCutToTheirWidthsStillDecodeAsUtf8) {
    const struct {
        GopherItem::Field field;
        std::string character;
        int count;
        int kept;
    } cases[] = {
        {GopherItem::Display, "\xC3\xA9", 200, 127},
        {GopherItem::Display, "\xE2\x82\xAC", 100, 85},
        {GopherItem::Host, "\xC3\xA9", 50, 39},
        {GopherItem::Selector, "\xF0\x9F\x98\x80", 70, 63},
    };
    for (const auto &c : cases) {
        GopherItem item;
        item.setField(c.field, repeat(c.character, c.count));
        EXPECT_EQ(DecodeDisplayText(item.view(c.field)),
                  QString::fromUtf8(repeat(c.character, c.kept)))
            << c.character << " x " << c.count;
    }
}
