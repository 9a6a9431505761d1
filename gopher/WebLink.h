#pragma once

// Web links: menu items of type "h" whose selector is "URL:" (or "/URL:") followed by an
// address, which other Gopher servers and clients use to point at the web and elsewhere.
//
// Only a short list of schemes is handed to the desktop, which opens them in the person's
// browser or mail program; a gopher:// or gophers:// address opens here. Everything else the server
// may have written (javascript:, file:, data:, a program's own scheme) is refused, and so is an
// address that holds what no URL holds and a program might read as something else: blanks,
// quotes, backslashes, "<", ">" and control characters. An address beyond ASCII must be
// UTF-8, and C1 control characters count as control characters there.

#include <string>
#include <string_view>

struct WebLink {
    enum Kind {
        NotALink, // the selector holds no "URL:" address
        Desktop,  // `address` goes to the desktop's browser or mail program
        Gopher,   // `address` is a gopher:// or gophers:// URL that opens here
        Refused,  // `refusal` says why
    };
    Kind kind = NotALink;
    // What follows "URL:", as the server sent it.
    std::string address;
    std::string refusal;
};

// Reads the selector of an "h" item.
WebLink ReadWebLink(std::string_view selector);
