// Bookmark files as a hand or a crash could leave them, read in the bookmark dialog's
// pieces and as whole lines. Every record must keep its fields within their widths, and the
// line written back for a record must read back as the same bookmark. The whole file goes
// through the round trip a deletion makes of it too (read in pieces, every record written
// back, read again): the rewritten file must hold as many bookmarks, the same ones.

#include "tests/fuzz/FuzzSupport.h"

#include "gopher/GopherItem.h"
#include "gopher/MenuLine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bookmark dialogs read lines of at most this many characters.
constexpr std::size_t kBookmarkPiece = 4095;

constexpr GopherItem::Field kKeptFields[] = {GopherItem::Display, GopherItem::Selector,
                                             GopherItem::Host, GopherItem::Plus,
                                             GopherItem::CacheDir};

void checkLine(std::string &line) {
    StripLineEnd(line);
    const std::string raw = line;
    BookmarkItem record;
    FUZZ_CHECK(ParseBookmarkLine(&record, line) == nullptr);
    for (int f = 0; f < GopherItem::FieldCount; ++f) {
        const std::string_view field = record.view(GopherItem::Field(f));
        FUZZ_CHECK(field.size() < static_cast<std::size_t>(GopherItem::kWidth[f]));
        FUZZ_CHECK(field.find_first_of("\t\r\n") == std::string_view::npos ||
                   (f == GopherItem::Type && field == "\t"));
    }
    FUZZ_CHECK(record.icon == 0);

    const std::string written = FormatBookmarkLine(record, record.view(GopherItem::CacheDir));
    FUZZ_CHECK(!written.empty() && written.back() == '\n');
    FUZZ_CHECK(std::count(written.begin(), written.end(), '\n') == 1);
    // A line with all six fields reads back as the same bookmark, also one that begins with a
    // TAB and so has no type; with fields missing, the empty ones come back as blanks, as they
    // do from any bookmark file.
    if (std::count(raw.begin(), raw.end(), '\t') < 5)
        return;
    std::string again = written;
    StripLineEnd(again);
    BookmarkItem reread;
    ParseBookmarkLine(&reread, again);
    for (const GopherItem::Field f : kKeptFields)
        FUZZ_CHECK(reread.view(f) == record.view(f));
}

// The records of a bookmark file as the list loads them.
std::vector<BookmarkItem> loadFile(const std::string &bytes) {
    std::vector<BookmarkItem> records;
    ForEachLine(
        bytes,
        [](FILE *file, std::string &line) { return ReadLinePiece(file, line, kBookmarkPiece); },
        [&](std::string &line) {
            StripLineEnd(line);
            records.emplace_back();
            ParseBookmarkLine(&records.back(), line);
        });
    return records;
}

void checkFileRoundTrip(const std::string &bytes) {
    const std::vector<BookmarkItem> records = loadFile(bytes);
    std::string rewritten;
    for (const BookmarkItem &record : records)
        rewritten += FormatBookmarkLine(record, record.view(GopherItem::CacheDir));
    const std::vector<BookmarkItem> again = loadFile(rewritten);
    FUZZ_CHECK(again.size() == records.size());
    // Written once, a record is in its settled form: it reads back as the same bookmark.
    const std::vector<BookmarkItem> settled = loadFile([&] {
        std::string once;
        for (const BookmarkItem &record : again)
            once += FormatBookmarkLine(record, record.view(GopherItem::CacheDir));
        return once;
    }());
    FUZZ_CHECK(settled.size() == again.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        for (const GopherItem::Field f : kKeptFields)
            FUZZ_CHECK(settled[i].view(f) == again[i].view(f));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    ForEachLine(
        bytes,
        [](FILE *file, std::string &line) { return ReadLinePiece(file, line, kBookmarkPiece); },
        [](std::string &line) {
            FUZZ_CHECK(line.size() <= kBookmarkPiece);
            checkLine(line);
        });
    ForEachLine(bytes, ReadWholeLine, [](std::string &line) { checkLine(line); });
    checkFileRoundTrip(bytes);
    return 0;
}
