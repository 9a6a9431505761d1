#include "gopher/GopherUrl.h"

#include "gopher/ItemIconTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view kScheme = "gopher://";
constexpr std::string_view kDefaultPort = "70";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A "%" not followed by two hex digits stands for itself: people paste such URLs, and
// reading them literally loses nothing.
std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present: "a%2Fb" gives "a/b", while "%4" at the end or "%zz"
        // stay as written.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Bytes kept as they are in a path; everything else is written as %XX, so that "?", "#",
// "%", blanks, quotes and bytes over 127 read back as themselves.
bool keptInPath(unsigned char c) {
    // The c < 128 test keeps locale-dependent letters above 127 out of the kept set.
    return (c < 128 && std::isalnum(c)) ||
           std::string_view("-._~/:@!$&()*+,;=").find(static_cast<char>(c)) !=
               std::string_view::npos;
}

std::string percentEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (keptInPath(c)) {
            text += b;
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

bool holdsLineBreakOrNul(std::string_view text) {
    // The length 4 puts the NUL into the set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\t\r\n\0", 4)) != std::string_view::npos;
}

GopherUrlParse refused(std::string error) {
    GopherUrlParse parse;
    parse.error = std::move(error);
    return parse;
}

bool validHostByte(unsigned char c) {
    return (c < 128 && std::isalnum(c)) || c == '-' || c == '.' || c == '_';
}

struct Authority {
    std::string host;
    std::string port;
    std::string error;
};

Authority readAuthority(std::string_view text) {
    Authority a;
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return {{}, {}, "The URL's IPv6 address has no closing \"]\""};
        // A port may only follow as ":port" straight after the "]", so "[::1]:7070" gives host
        // "::1" and port "7070".
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return {{}, {}, "The URL's host is not valid"};
        port = rest.empty() ? rest : rest.substr(1);
        // Only hex digits, ':' and '.' are accepted; the form of the address is not checked
        // further.
        const bool address = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
        if (!address)
            return {{}, {}, "The URL's IPv6 address is not valid"};
    } else {
        // The first colon splits host from port, so "a:b:c" leaves port "b:c", which the number
        // check then refuses.
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
        if (holdsLineBreakOrNul(host))
            return {{}, {}, "The URL's host holds a TAB, CR, LF or NUL"};
        const bool name = std::all_of(host.begin(), host.end(), [](char c) {
            return validHostByte(static_cast<unsigned char>(c));
        });
        if (host.empty())
            return {{}, {}, "The URL names no host"};
        if (!name)
            return {{}, {}, "The URL's host is not valid"};
    }
    // Host width 80 allows 79 bytes; a longer host is refused rather than cut, so the item never
    // names a different host.
    if (host.size() >= std::size_t(GopherItem::kWidth[GopherItem::Host]))
        return {{}, {}, "The URL's host is too long"};
    a.host.assign(host);
    std::transform(a.host.begin(), a.host.end(), a.host.begin(),
                   [](unsigned char c) { return c < 128 ? std::tolower(c) : c; });
    if (port.empty()) {
        a.port = kDefaultPort;
        return a;
    }
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars takes no sign, and the end test refuses trailing text such as "70x". "0070"
    // passes and is stored as "70".
    if (ec != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
        return {{}, {}, "The URL's port is not a number from 1 to 65535"};
    a.port = std::to_string(number);
    return a;
}

} // namespace

bool IsGopherUrl(std::string_view text) {
    return startsWithNoCase(text, kScheme);
}

GopherUrlParse ParseGopherUrl(std::string_view text) {
    if (!IsGopherUrl(text))
        return refused("Only gopher:// URLs can be opened");
    const std::string_view rest = text.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    // With no "/" the whole rest is the authority and the path stays empty.
    Authority authority = readAuthority(rest.substr(0, slash));
    if (!authority.error.empty())
        return refused(std::move(authority.error));

    std::string_view path =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    std::string type = "1";
    if (!path.empty()) {
        // The type is the path's first byte, which a URL may also write as %XX.
        const bool encoded = path.size() >= 3 && path.front() == '%' && hexValue(path[1]) >= 0 &&
                             hexValue(path[2]) >= 0;
        // "%31foo" gives type "1" and selector "foo"; the decoded type is always one byte.
        type = percentDecoded(path.substr(0, encoded ? 3 : 1));
        path.remove_prefix(encoded ? 3 : 1);
    }
    // Blanks, control bytes and bytes above '~' cannot be a type.
    if (type[0] <= ' ' || type[0] > '~')
        return refused("The URL's item type is not valid");

    // Search words after "?" are for a search item only: in any other selector the "?" is
    // the selector's own.
    std::string_view query;
    bool hasQuery = false;
    if (type[0] == '7') {
        // The "?" is looked for before decoding, so a "%3F" stays in the selector.
        if (const std::size_t mark = path.find('?'); mark != std::string_view::npos) {
            query = path.substr(mark + 1);
            path = path.substr(0, mark);
            hasQuery = true;
        }
    }
    const std::string decoded = percentDecoded(path);
    const std::size_t tab = decoded.find('\t');
    // The TAB is found after decoding, so "%09" ends the selector; with no TAB the whole path is
    // the selector.
    const std::string selector = decoded.substr(0, tab);
    std::string search;
    bool hasSearch = false;
    if (tab != std::string::npos) {
        const std::string after = decoded.substr(tab + 1);
        search = after.substr(0, after.find('\t')); // what follows is a Gopher+ string
        hasSearch = true;
    } else if (hasQuery) {
        search = percentDecoded(query);
        hasSearch = true;
    }
    if (holdsLineBreakOrNul(selector))
        return refused("The URL's selector holds a TAB, CR, LF or NUL");
    if (holdsLineBreakOrNul(search))
        return refused("The URL's search words hold a TAB, CR, LF or NUL");
    // The selector is refused rather than cut, so a server never receives a selector other than
    // the URL's.
    if (selector.size() >= std::size_t(GopherItem::kWidth[GopherItem::Selector]))
        return refused("The URL's selector is longer than 255 bytes");

    GopherUrlParse parse;
    parse.ok = true;
    parse.url.item.assign({type, {}, selector, authority.host, authority.port, {}, {}});
    parse.url.item.icon = ItemIconId(type);
    parse.url.hasSearch = hasSearch;
    parse.url.search = std::move(search);
    const std::string url = GopherUrlOf(parse.url.item);
    parse.url.item.setField(GopherItem::Display,
                            CutOnWholeCharacter(url, GopherItem::kWidth[GopherItem::Display] - 1));
    return parse;
}

GopherUrlParse ParseTypedGopherAddress(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return refused("Type a gopher:// URL or a server name");
    if (IsGopherUrl(text))
        return ParseGopherUrl(text);
    const std::size_t scheme = text.find("://");
    if (scheme != std::string_view::npos && text.find('/') > scheme)
        return refused("Only gopher:// URLs can be opened");
    return ParseGopherUrl(std::string(kScheme) + std::string(text));
}

std::string GopherUrlOf(const GopherItem &item, std::string_view search) {
    std::string url(kScheme);
    const std::string_view host = item.view(GopherItem::Host);
    // readAuthority lets a ':' into a host only inside brackets, so a colon marks an IPv6 address
    // and the brackets go back.
    const bool ipv6 = host.find(':') != std::string_view::npos;
    url += ipv6 ? "[" + std::string(host) + "]" : std::string(host);
    const std::string_view port = item.view(GopherItem::Port);
    if (!port.empty() && port != kDefaultPort)
        url += ":" + std::string(port);
    url += '/';
    // An empty type is written as '1', the type an empty path reads as.
    const char type = item.typeChar() ? item.typeChar() : '1';
    const std::string_view selector = RequestSelector(item);
    // The type byte is encoded too: type '?' becomes "%3F", which the parser reads back as an
    // encoded type.
    url += percentEncoded(std::string_view(&type, 1));
    url += percentEncoded(selector);
    if (!search.empty())
        url += "%09" + percentEncoded(search);
    return url;
}
