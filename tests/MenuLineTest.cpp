/*
 * Tests the helpers that turn gopher text lines into records and read them from files. Menu lines
 * are parsed into GopherItem fields, each cut to a width that never splits a UTF-8 character.
 * Other tests cover the selector actually sent, line-end stripping, the three line readers (whole,
 * pieced, capped), bookmark lines with their cache directory and TLS marker, and the type-to-icon
 * table. The table cases in kLines go through expectRecord. Each file test writes its input inside
 * a TempDir and reads it back with stdio.
 */
#include "gopher/MenuLine.h"

#include "gopher/ItemIconTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The expected content of every field, as C strings, plus the icon id. Some point into the
// namespace constants below, which are declared earlier in this file and so are initialized before
// kLines uses them.
struct Expect {
    const char *type, *display, *selector, *host, *port, *plus;
    int icon;
};

struct LineCase {
    const char *name;
    std::string line;
    Expect want;
};

// Fields are compared by content with EXPECT_STREQ, so where the accessors keep their text does
// not matter; the icon is compared as an integer.
void expectRecord(const GopherItem &r, const Expect &w) {
    EXPECT_STREQ(r.type(), w.type);
    EXPECT_STREQ(r.display(), w.display);
    EXPECT_STREQ(r.selector(), w.selector);
    EXPECT_STREQ(r.host(), w.host);
    EXPECT_STREQ(r.port(), w.port);
    EXPECT_STREQ(r.plus(), w.plus);
    EXPECT_EQ(r.icon, w.icon);
}

// These are the widths the parser keeps for each field. In the "widths cut" case, 100 host bytes
// become 79, 30 port bytes become 19, 20 plus bytes become 9, and a 300-byte display becomes 255.
const std::string k300(300, 'd');
const std::string k255(255, 'd');
const std::string kHost79(79, 'h');
const std::string kPort19(19, '7');
const std::string kPlus9(9, '+');

std::string repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}
// These byte lengths show where a 255-byte limit lands. 127 two-byte characters make 254 bytes,
// while 128 would make 256. "a" plus 84 three-byte characters make 253 bytes, and an 85th would
// make 256. 63 four-byte characters make 252 bytes. Single Latin-1 bytes are cut at exactly 255.
const std::string kE = "\xC3\xA9";            // é in UTF-8
const std::string kEuro = "\xE2\x82\xAC";     // € in UTF-8
const std::string kFace = "\xF0\x9F\x98\x80"; // a four-byte character
const std::string k127E = repeat(kE, 127);
const std::string kA84Euro = "a" + repeat(kEuro, 84);
const std::string k63Face = repeat(kFace, 63);
const std::string kLatin255(255, '\xE9');

// Rules these cases pin down: an empty selector or host between TABs becomes " ". An empty port
// becomes "70" but a missing one stays "". Fields past the fifth are dropped. A line without TABs
// fills only type and display. Info lines take icon 0.
const std::vector<LineCase> kLines = {
    {"plain menu",
     "1Docs\t/docs\tgopher.example\t70",
     {"1", "Docs", "/docs", "gopher.example", "70", "", 11}},
    {"empty selector",
     "1Docs\t\tgopher.example\t70",
     {"1", "Docs", " ", "gopher.example", "70", "", 11}},
    {"empty port, Gopher+", "0Read\t/r\thost\t\t+", {"0", "Read", "/r", "host", "70", "+", 10}},
    {"three adjacent TABs", "1X\t\t\t70", {"1", "X", " ", " ", "70", "", 11}},
    {"info line", "iHello\t\tnull.host\t1", {"i", "Hello", " ", "null.host", "1", "", 0}},
    {"info line with fake selector", "i\tfake\t(NULL)\t0", {"i", "", "fake", "(NULL)", "0", "", 0}},
    {"sound <", "<Bell\t/b.au\th\t70", {"<", "Bell", "/b.au", "h", "70", "", 26}},
    {"sound s", "sBell\t/b.wav\th\t70", {"s", "Bell", "/b.wav", "h", "70", "", 26}},
    {"bitmap", ":Pic\t/p.bmp\th\t70", {":", "Pic", "/p.bmp", "h", "70", "", 23}},
    {"long display cut, rest intact",
     "0" + k300 + "\t/sel\thost\t7070",
     {"0", k255.c_str(), "/sel", "host", "7070", "", 10}},
    // A width that falls inside a UTF-8 character cuts before it, not through it.
    {"display of two-byte characters cut whole",
     "0" + repeat(kE, 150) + "\t/s\th\t70",
     {"0", k127E.c_str(), "/s", "h", "70", "", 10}},
    {"three-byte characters",
     "0a" + repeat(kEuro, 90),
     {"0", kA84Euro.c_str(), "", "", "", "", 10}},
    {"four-byte characters", "0" + repeat(kFace, 70), {"0", k63Face.c_str(), "", "", "", "", 10}},
    {"selector cut whole too",
     "0x\t" + repeat(kE, 200) + "\th\t70",
     {"0", "x", k127E.c_str(), "h", "70", "", 10}},
    {"Latin-1 is cut at the width",
     "0" + std::string(300, '\xE9'),
     {"0", kLatin255.c_str(), "", "", "", "", 10}},
    {"no TAB at all", "3Error text", {"3", "Error text", "", "", "", "", 13}},
    {"missing port", "1X\t/s\thost", {"1", "X", "/s", "host", "", "", 11}},
    {"fields after the fifth ignored",
     "1X\t/s\th\t70\t+\textra\tmore",
     {"1", "X", "/s", "h", "70", "+", 11}},
    {"type alone", "1", {"1", "", "", "", "", "", 11}},
    {"widths cut host, port and plus",
     "9B\t/b\t" + std::string(100, 'h') + "\t" + std::string(30, '7') + "\t" + std::string(20, '+'),
     {"9", "B", "/b", kHost79.c_str(), kPort19.c_str(), kPlus9.c_str(), 19}},
    // Lines as gophernicus and pygopherd serve them.
    {"gophernicus file",
     "0a.txt   2026-Dec-12 17:06     0.0 KB\t/a.txt\t127.0.0.1\t7070",
     {"0", "a.txt   2026-Dec-12 17:06     0.0 KB", "/a.txt", "127.0.0.1", "7070", "", 10}},
    {"gophernicus info", "i\t\tnull.host\t1", {"i", "", " ", "null.host", "1", "", 0}},
    {"pygopherd Gopher+ dir",
     "1Docs\t/docs\tlocalhost\t70\t+",
     {"1", "Docs", "/docs", "localhost", "70", "+", 11}},
};

// A lone record has no next, so the parser returns nullptr. The line is passed as a modifiable
// copy.
TEST(MenuLineTest, ParsesLinesIntoRecords) {
    for (const auto &c : kLines) {
        SCOPED_TRACE(c.name);
        GopherItem record;
        std::string line = c.line;
        EXPECT_EQ(ParseMenuLine(&record, line), nullptr);
        expectRecord(record, c.want);
    }
}

// The parser returns the record's next pointer, so a caller can walk a linked batch by feeding it
// line after line.
TEST(MenuLineTest, ReturnsTheNextRecordOfTheBatch) {
    GopherItem records[2];
    records[0].next = &records[1];
    std::string line = "1A\t/a\th\t70";
    EXPECT_EQ(ParseMenuLine(&records[0], line), &records[1]);
}

// A selector kept as " " stands for an empty one and is sent as "". A selector with real text
// keeps its surrounding spaces.
TEST(MenuLineTest, BlankSelectorIsNeverSent) {
    GopherItem item;
    std::string line = "1Root of another server\t\tother.example\t70";
    ParseMenuLine(&item, line);
    EXPECT_STREQ(item.selector(), " ");
    EXPECT_EQ(RequestSelector(item), "");
    item.setField(GopherItem::Selector, " x ");
    EXPECT_EQ(RequestSelector(item), " x ");
}

// The earliest LF is cut first, then the earliest CR in what remains. So "a\rb\nc" becomes "a\rb",
// then "a".
TEST(MenuLineTest, StripLineEndCutsAtFirstLfThenFirstCr) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc\r\n", "abc"}, {"abc\n", "abc"},     {"abc\r", "abc"}, {"a\rb\nc", "a"},
        {"a\nb\rc", "a"},   {"no end", "no end"}, {"\r\n", ""},
    };
    // The std::string and char* overloads must agree on every case.
    for (const auto &[in, out] : cases) {
        std::string s = in;
        StripLineEnd(s);
        EXPECT_EQ(s, out);
        std::string c = in;
        StripLineEnd(c.data());
        EXPECT_STREQ(c.c_str(), out.c_str());
    }
}

// ReadWholeLine returns a line of any length with its CRLF. ReadLinePiece stops at the given size:
// the 5001 bytes of the bookmark line (5000 b plus LF) come back as 4095, then 906.
TEST(MenuLineTest, LongLinesStayWholeForMenusAndArePiecedForBookmarks) {
    TempDir dir;
    const std::string longLine = "0" + std::string(700, 'x') + "\t/sel\thost\t70\r\n";
    WriteFile("menu", longLine + "1Next\t/n\thost\t70\r\n");
    FILE *f = std::fopen("menu", "r");
    std::string line;
    std::vector<std::string> lines;
    while (ReadWholeLine(f, line))
        lines.push_back(line);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine);

    WriteFile("bookmarks", std::string(5000, 'b') + "\n");
    f = std::fopen("bookmarks", "r");
    std::vector<size_t> pieces;
    while (ReadLinePiece(f, line, 4095))
        pieces.push_back(line.size());
    std::fclose(f);
    EXPECT_EQ(pieces, (std::vector<size_t>{4095, 906}));
}

// ReadMenuLine keeps the first kLongestMenuLine bytes and skips the rest of the line, so the
// following "next" line still starts clean. atLimit is 1 + (kLongestMenuLine - 2) + 1 bytes,
// exactly the limit, and is kept whole.
TEST(MenuLineTest, MenuLinesKeepTheirFirst64KiB) {
    TempDir dir;
    const std::string next = "1Next\t/n\thost\t70\r\n";
    const std::string atLimit = "0" + std::string(kLongestMenuLine - 2, 'x') + "\n";
    const std::string overLimit = "0" + std::string(3 * kLongestMenuLine, 'y') + "\t/s\th\t70\r\n";
    WriteFile("menu", atLimit + next + overLimit + next + overLimit);
    FILE *f = std::fopen("menu", "r");
    std::string line;
    std::vector<std::string> lines;
    while (ReadMenuLine(f, line))
        lines.push_back(line);
    std::fclose(f);
    const std::vector<std::string> want = {atLimit, next, overLimit.substr(0, kLongestMenuLine),
                                           next, overLimit.substr(0, kLongestMenuLine)};
    EXPECT_TRUE(lines == want) << lines.size() << " lines";
}

// A limit inside a character cuts back to its start. For two euros at 5, the limit falls in the
// second (bytes 4 to 6), so 3 bytes are kept. Bytes that do not form UTF-8 at the cut are cut at
// the limit itself.
TEST(FieldCutTest, CutsOnlyThroughNothingButWholeUtf8Characters) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string kept;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"ab" + kE, 3, "ab"},
        {"ab" + kE, 4, "ab" + kE},
        {kEuro + kEuro, 4, kEuro},
        {kEuro + kEuro, 5, kEuro},
        {kFace, 3, ""},
        // Not UTF-8 at the cut: Latin-1 bytes, a lead without its continuation, stray
        // continuation bytes. Cut where the width says.
        {"d\xE9j\xE0", 2, "d\xE9"},
        {"ab\xC3x", 3, "ab\xC3"},
        {"\xA9\xA9\xA9\xA9\xA9", 3, "\xA9\xA9\xA9"},
        {"a\xE2\x82", 2, "a\xE2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CutOnWholeCharacter(c.text, c.limit), c.kept) << c.text << " at " << c.limit;
}

// The parser fills the five menu fields and takes the sixth as the cache directory. The expected
// icon here is 0, where a menu line of type 1 gets 11.
TEST(BookmarkLineTest, SixthFieldIsTheCacheDirectory) {
    BookmarkItem b;
    std::string line = "1Docs\t/docs\thost\t70\t\t3/12/";
    EXPECT_EQ(ParseBookmarkLine(&b, line), nullptr);
    expectRecord(b, {"1", "Docs", "/docs", "host", "70", "", 0});
    EXPECT_STREQ(b.cacheDir(), "3/12/");
}

// Each line is parsed, written back with its own cache directory, stripped and parsed again, and
// every field must match. Only a seventh field of exactly "tls" sets tls. That holds with an empty
// cache directory too, while any other seventh field is not written back as "tls".
TEST(BookmarkLineTest, ParseWriteParseRoundTrip) {
    const char *lines[] = {
        "1Docs\t/docs\thost\t70\t\t3/12/",
        "1\t\thost\t\t+\t4/",
        "7Search\t/find\tsearch.example\t7070\t+\t3/0/1/",
        "1Secure\t/s\th\t7443\t\t5/\ttls",
        "1Secure\t/s\th\t7443\t\t\ttls",
        "1Other\t/s\th\t70\t\t5/\tsomething else",
    };
    for (const char *text : lines) {
        SCOPED_TRACE(text);
        BookmarkItem first, second;
        std::string line = text;
        ParseBookmarkLine(&first, line);
        std::string written = FormatBookmarkLine(first, first.cacheDir());
        ASSERT_EQ(written.back(), '\n');
        StripLineEnd(written);
        ParseBookmarkLine(&second, written);
        for (int f = 0; f < GopherItem::FieldCount; ++f)
            EXPECT_EQ(first.view(GopherItem::Field(f)), second.view(GopherItem::Field(f))) << f;
        // A seventh field "tls" marks a bookmark fetched over TLS, and stays on the line.
        const bool tls = std::string_view(text).ends_with("\ttls");
        EXPECT_EQ(first.tls, tls);
        EXPECT_EQ(second.tls, tls);
        EXPECT_EQ(written.ends_with("\ttls"), tls);
    }
}

// The table has 19 entries. ":" shares 23 with "I", and "<" shares 26 with "s". An empty or
// unknown type gets 0, the same as an info line.
TEST(ItemIconTableTest, TypesMapToTheirPictures) {
    EXPECT_EQ(ItemIconTable.size(), 19u);
    const std::pair<const char *, int> cases[] = {
        {"0", 10}, {"1", 11}, {"7", 17}, {"+", 20}, {"T", 21}, {"g", 22}, {"I", 23}, {":", 23},
        {";", 24}, {"h", 25}, {"<", 26}, {"s", 26}, {"i", 0},  {"", 0},   {"x", 0},
    };
    for (const auto &[type, id] : cases)
        EXPECT_EQ(ItemIconId(type), id) << type;
}

} // namespace
