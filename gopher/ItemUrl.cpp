#include "gopher/ItemUrl.h"

#include "gopher/GopherUrl.h"

#include <algorithm>
#include <charconv>

namespace {

// A port as a number; 70 for an empty one, as URLs leave the usual port out. 0 when it is
// no number.
unsigned portNumber(std::string_view port) {
    if (port.empty())
        return 70;
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // An empty port and "70" both give 70, so they compare equal.
    return ec == std::errc() && end == port.data() + port.size() ? number : 0;
}

bool sameHost(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool plainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

} // namespace

std::string ItemUrl(const GopherItem &item) {
    if (item.typeChar() == '\0' || item.typeChar() == 'i' || item.view(GopherItem::Host).empty())
        return {};
    std::string url = GopherUrlOf(item);
    const GopherUrlParse parse = ParseGopherUrl(url);
    const GopherItem &named = parse.url.item;
    const bool leadsBack =
        parse.ok && !parse.url.hasSearch && named.typeChar() == item.typeChar() &&
        named.view(GopherItem::Selector) == RequestSelector(item) &&
        sameHost(named.view(GopherItem::Host), item.view(GopherItem::Host)) &&
        portNumber(named.view(GopherItem::Port)) == portNumber(item.view(GopherItem::Port));
    // Only type, selector and search are percent-encoded, so raw host and port bytes can still
    // reach the URL.
    return leadsBack && plainAscii(url) ? url : std::string();
}
