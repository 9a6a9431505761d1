// Bookmark files as a hand or a crash could leave them, read in the bookmark dialog's
// pieces and as whole lines. Every record must keep its fields within their widths, and the
// line written back for a record must read back as the same bookmark. The whole file goes
// through the round trip a deletion makes of it too (read in pieces, every record written
// back, read again): the rewritten file must hold as many bookmarks, the same ones. And the
// renumbering that removing a server makes of the file's cache paths must leave every
// bookmark as it was but for its path, which may only lose its server or take the next lower
// number.

#include "tests/fuzz/FuzzSupport.h"

#include "gopher/BookmarkFile.h"
#include "gopher/GopherItem.h"
#include "gopher/MenuLine.h"

#include <algorithm>
#include <charconv>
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

// The number a path begins with and how many digits it takes; -1 for none.
long leadingNumber(std::string_view path, std::size_t &digits) {
    long number = -1;
    const auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), number);
    digits = static_cast<std::size_t>(end - path.data());
    return error == std::errc() && number >= 0 ? number : -1;
}

void checkRenumbering(const std::string &bytes, long removed, long movedUpTo) {
    const std::vector<BookmarkItem> before = loadFile(bytes);
    const std::vector<BookmarkItem> after =
        loadFile(RenumberBookmarkPaths(bytes, removed, movedUpTo));
    FUZZ_CHECK(after.size() == before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        for (int f = 0; f < GopherItem::CacheDir; ++f)
            FUZZ_CHECK(after[i].view(GopherItem::Field(f)) == before[i].view(GopherItem::Field(f)));
        const std::string_view old = before[i].view(GopherItem::CacheDir);
        const std::string_view now = after[i].view(GopherItem::CacheDir);
        if (now == old)
            continue;
        std::size_t oldDigits = 0, nowDigits = 0;
        const long number = leadingNumber(old, oldDigits);
        if (now.empty()) {
            FUZZ_CHECK(number == removed);
            continue;
        }
        FUZZ_CHECK(number > removed && number <= movedUpTo);
        FUZZ_CHECK(leadingNumber(now, nowDigits) == number - 1);
        // The rest of the path stays; cut to its width, one of the two may show more of it.
        const std::string_view oldRest = old.substr(oldDigits), nowRest = now.substr(nowDigits);
        const std::size_t common = std::min(oldRest.size(), nowRest.size());
        FUZZ_CHECK(oldRest.substr(0, common) == nowRest.substr(0, common));
    }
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
    if (size > 0)
        checkRenumbering(bytes, data[0] % 6, data[0] % 6 + data[0] / 6 % 6);
    return 0;
}
