#include "gopher/MenuLine.h"

#include "gopher/ItemIconTable.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// Every empty field gets one blank, so that an empty field is told apart from a missing one.
void fillEmptyFields(std::string &line) {
    if (line.find("\t\t") == std::string::npos)
        return;
    std::string filled;
    filled.reserve(line.size() + 8);
    for (std::size_t i = 0; i < line.size(); ++i) {
        filled.push_back(line[i]);
        if (line[i] == '\t' && i + 1 < line.size() && line[i + 1] == '\t')
            filled.push_back(' ');
    }
    line.swap(filled);
}

// The line's fields in order, as many as it has up to `count`; the rest stay empty.
template <std::size_t N>
std::array<std::string_view, N> splitFields(std::string_view line) {
    std::array<std::string_view, N> fields{};
    for (std::size_t f = 0; f < N; ++f) {
        const std::size_t tab = line.find('\t');
        fields[f] = line.substr(0, tab);
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    return fields;
}

std::string_view blankToEmpty(std::string_view field) {
    return field == " " ? "" : field;
}

// Type, display, selector, host, port and Gopher+ marker of a menu line, as stored in a
// record: an empty port means the default port, an empty marker none. Returns the line's
// fields as split, for the callers that read more of them.
template <std::size_t N>
std::array<std::string_view, N>
recordFields(std::string &line, std::array<std::string_view, GopherItem::FieldCount> &fields) {
    fillEmptyFields(line);
    const std::string_view text(line);
    const auto split = splitFields<N>(text);
    fields = {};
    fields[GopherItem::Type] = text.substr(0, 1);
    fields[GopherItem::Display] = split[0].empty() ? split[0] : split[0].substr(1);
    fields[GopherItem::Selector] = split[1];
    fields[GopherItem::Host] = split[2];
    fields[GopherItem::Port] = split[3] == " " ? "70" : split[3];
    fields[GopherItem::Plus] = blankToEmpty(split[4]);
    return split;
}

// Gathers the bytes in a small buffer and appends them to the line a buffer at a time: a
// large menu is read twice, and a string growing by single bytes made the most of that time.
bool readPiece(FILE *file, std::string &line, std::size_t limit) {
    line.clear();
    char buffer[256];
    std::size_t used = 0;
    flockfile(file);
    int c;
    while (line.size() + used < limit && (c = getc_unlocked(file)) != EOF) {
        buffer[used++] = static_cast<char>(c);
        if (c == '\n')
            break;
        if (used == sizeof buffer) {
            line.append(buffer, used);
            used = 0;
        }
    }
    funlockfile(file);
    line.append(buffer, used);
    return !line.empty();
}

// Skips what is left of the current line, its line end included.
void skipRestOfLine(FILE *file) {
    flockfile(file);
    int c;
    while ((c = getc_unlocked(file)) != EOF && c != '\n') {
    }
    funlockfile(file);
}

} // namespace

void StripLineEnd(char *line) {
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
}

void StripLineEnd(std::string &line) {
    line.resize(std::min(line.find('\n'), line.size()));
    line.resize(std::min(line.find('\r'), line.size()));
}

bool ReadWholeLine(FILE *file, std::string &line) {
    return readPiece(file, line, std::string::npos);
}

bool ReadMenuLine(FILE *file, std::string &line) {
    if (!readPiece(file, line, kLongestMenuLine))
        return false;
    if (line.size() == kLongestMenuLine && line.back() != '\n')
        skipRestOfLine(file);
    return true;
}

bool ReadLinePiece(FILE *file, std::string &line, std::size_t piece) {
    return readPiece(file, line, piece);
}

GopherItem *ParseMenuLine(GopherItem *record, std::string &line) {
    std::array<std::string_view, GopherItem::FieldCount> fields;
    recordFields<5>(line, fields);
    record->assign(fields);
    record->icon = ItemIconId(record->view(GopherItem::Type));
    return record->next;
}

BookmarkItem *ParseBookmarkLine(BookmarkItem *record, std::string &line) {
    std::array<std::string_view, GopherItem::FieldCount> fields;
    const auto split = recordFields<7>(line, fields);
    fields[GopherItem::CacheDir] = blankToEmpty(split[5]);
    record->assign(fields);
    record->icon = 0;
    record->tls = split[6] == kBookmarkTlsMark;
    return record->nextBookmark();
}

std::string FormatBookmarkLine(const GopherItem &item, std::string_view cacheDir) {
    std::string line;
    // A line that begins with its first TAB has no type, and the parser takes that TAB for
    // one: written back, it would add a field and move every later field along by one.
    const std::string_view type = item.view(GopherItem::Type);
    line.append(type == "\t" ? std::string_view() : type).append(item.view(GopherItem::Display));
    for (auto f : {GopherItem::Selector, GopherItem::Host, GopherItem::Port, GopherItem::Plus})
        line.append("\t").append(item.view(f));
    line.append("\t").append(cacheDir);
    if (item.tls)
        line.append("\t").append(kBookmarkTlsMark);
    line.append("\n");
    return line;
}
