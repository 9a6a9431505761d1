// Menu files as a server could make them: every line read, stripped and parsed as the menu
// jobs do. The readers must give back the file's bytes, and every record must hold the
// line's own fields, each within its width and cut on a whole character.

#include "tests/fuzz/FuzzSupport.h"

#include "gopher/GopherItem.h"
#include "gopher/MenuLine.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<std::string_view> splitAtTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// A field taken from `source`: empty when the line has no such field, one blank for an
// empty one (empty when it ends the line), else the source cut to the width, never inside a
// character.
void checkField(const GopherItem &item, GopherItem::Field f,
                const std::vector<std::string_view> &fields, std::size_t index,
                std::string_view source) {
    const std::string_view stored = item.view(f);
    FUZZ_CHECK(stored.size() < static_cast<std::size_t>(GopherItem::kWidth[f]));
    if (index >= fields.size()) {
        FUZZ_CHECK(stored.empty());
        return;
    }
    if (source.empty()) {
        const bool last = index + 1 == fields.size();
        FUZZ_CHECK(stored == " " || (stored.empty() && (last || f == GopherItem::Display)));
        return;
    }
    const std::size_t limit = GopherItem::kWidth[f] - 1;
    if (source.size() <= limit)
        FUZZ_CHECK(stored == source);
    FUZZ_CHECK(source.substr(0, stored.size()) == stored);
    FUZZ_CHECK(stored.size() + 3 >= std::min(source.size(), limit));
    if (IsValidUtf8(source))
        FUZZ_CHECK(IsValidUtf8(stored));
}

void checkRecord(const GopherItem &item, const std::string &line) {
    const auto fields = splitAtTabs(line);
    FUZZ_CHECK(item.view(GopherItem::Type) == std::string_view(line).substr(0, 1));
    checkField(item, GopherItem::Display, fields, 0, fields[0].substr(fields[0].empty() ? 0 : 1));
    checkField(item, GopherItem::Selector, fields, 1, fields.size() > 1 ? fields[1] : "");
    checkField(item, GopherItem::Host, fields, 2, fields.size() > 2 ? fields[2] : "");
    const std::string_view port = item.view(GopherItem::Port);
    // An empty port and one of a single blank both mean the default port.
    if (fields.size() > 3 && (fields[3] == " " || (fields[3].empty() && fields.size() > 4)))
        FUZZ_CHECK(port == "70");
    else
        checkField(item, GopherItem::Port, fields, 3, fields.size() > 3 ? fields[3] : "");
    FUZZ_CHECK(item.view(GopherItem::Plus).size() < GopherItem::kWidth[GopherItem::Plus]);
    FUZZ_CHECK(item.next == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    std::string whole;
    ForEachLine(bytes, ReadWholeLine, [&](const std::string &line) {
        FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(line.find('\n') == std::string::npos || line.find('\n') == line.size() - 1);
        whole += line;
    });
    FUZZ_CHECK(whole == bytes);

    ForEachLine(bytes, ReadMenuLine, [&](std::string &line) {
        FUZZ_CHECK(line.size() <= kLongestMenuLine);
        StripLineEnd(line);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        if (line.size() < kShortestItemLine)
            return;
        const std::string raw = line;
        GopherItem item;
        ParseMenuLine(&item, line);
        checkRecord(item, raw);
    });
    return 0;
}
