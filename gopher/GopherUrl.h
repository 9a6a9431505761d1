#pragma once

// gopher:// URLs, the way people and other programs name one item:
//
//   gopher://host[:port]/[type[selector[%09search[%09gopher+]]]]
//
// The port is 70 unless given; an empty path is the server's root menu (type 1, empty
// selector). The selector is percent-decoded to bytes and sent as those bytes, so every
// selector a menu can list has a URL that leads back to it. A type 7 URL may carry its
// search words after a "?" instead of "%09", as other programs write them.

#include "gopher/GopherItem.h"

#include <string>
#include <string_view>

struct GopherUrl {
    // Type, selector, host and port of the item; its display string is the URL itself.
    GopherItem item;
    // The search words the URL carries, for an item that asks for them.
    bool hasSearch = false;
    std::string search;
};

struct GopherUrlParse {
    bool ok = false;
    GopherUrl url;
    // Why the text is not a URL that can be opened, when it is not.
    std::string error;
};

// Reads a full gopher:// URL. The scheme and the host are read in any case; the host is
// kept in lower case.
GopherUrlParse ParseGopherUrl(std::string_view text);

// Reads what a person types: a full URL, or a bare "host[:port][/path]" that is read as if
// "gopher://" stood before it. Blanks around the text are ignored.
GopherUrlParse ParseTypedGopherAddress(std::string_view text);

// The URL of an item (its type, selector, host and port), with `search` as its search words
// when not empty. Reading it back gives the same item.
std::string GopherUrlOf(const GopherItem &item, std::string_view search = {});

// True when `text` begins with "gopher://", in any case.
bool IsGopherUrl(std::string_view text);
