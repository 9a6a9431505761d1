// What a server's menu line can make of links: the web link an "h" item's selector names, and
// the URL a person copies for the item. An address handed on holds no blank, quote,
// backslash, "<", ">" or control character, is UTF-8 and has one of the listed schemes; a
// copied URL is plain printable ASCII and reads back as the item it was copied from.

#include "tests/fuzz/FuzzSupport.h"

#include "gopher/GopherItem.h"
#include "gopher/GopherUrl.h"
#include "gopher/ItemUrl.h"
#include "gopher/MenuLine.h"
#include "gopher/WebLink.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

bool plainAddress(std::string_view address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c <= ' ' || c == 0x7F ||
            std::string_view("\"'\\<>").find(char(c)) != std::string_view::npos)
            return false;
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < address.size() &&
            static_cast<unsigned char>(address[i + 1]) <= 0x9F)
            return false;
    }
    return IsValidUtf8(address);
}

std::string lowerScheme(std::string_view address) {
    std::string scheme(address.substr(0, address.find(':')));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

void checkWebLink(std::string_view selector) {
    const WebLink link = ReadWebLink(selector);
    const bool prefixed = selector.starts_with("URL:") || selector.starts_with("/URL:");
    FUZZ_CHECK(prefixed == (link.kind != WebLink::NotALink));
    if (link.kind == WebLink::Refused)
        FUZZ_CHECK(!link.refusal.empty());
    if (link.kind != WebLink::Desktop && link.kind != WebLink::Gopher)
        return;
    FUZZ_CHECK(link.refusal.empty());
    FUZZ_CHECK(selector.ends_with(link.address));
    FUZZ_CHECK(plainAddress(link.address));
    const std::string scheme = lowerScheme(link.address);
    if (link.kind == WebLink::Gopher) {
        FUZZ_CHECK(scheme == "gopher" || scheme == "gophers");
        FUZZ_CHECK(ParseGopherUrl(link.address).ok);
    } else {
        FUZZ_CHECK(scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto" ||
                   scheme == "gemini");
    }
}

unsigned portNumber(std::string_view port) {
    return port.empty() ? 70 : unsigned(std::strtoul(std::string(port).c_str(), nullptr, 10));
}

void checkItemUrl(const GopherItem &item) {
    const std::string url = ItemUrl(item);
    if (url.empty())
        return;
    FUZZ_CHECK(item.typeChar() != 'i');
    for (const char c : url)
        FUZZ_CHECK(c > ' ' && c <= '~');
    const GopherUrlParse back = ParseGopherUrl(url);
    FUZZ_CHECK(back.ok && !back.url.hasSearch);
    const GopherItem &named = back.url.item;
    FUZZ_CHECK(named.typeChar() == item.typeChar());
    FUZZ_CHECK(named.view(GopherItem::Selector) == RequestSelector(item));
    std::string host(item.view(GopherItem::Host));
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    FUZZ_CHECK(named.view(GopherItem::Host) == host);
    FUZZ_CHECK(portNumber(named.view(GopherItem::Port)) == portNumber(item.view(GopherItem::Port)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkWebLink(bytes);
    std::string line(bytes.substr(0, bytes.find('\n')));
    GopherItem item;
    ParseMenuLine(&item, line);
    checkWebLink(item.view(GopherItem::Selector));
    checkItemUrl(item);
    return 0;
}
