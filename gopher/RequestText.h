#pragma once

// What may go into a request line. A request ends at its CR LF, and the transport sends it
// as a C string: a NUL, a CR or a LF inside a selector or a search text would end it early,
// so the server would get a shorter request, or a second one, instead of the item's. Such a
// request is never sent; the status line says why.

#include "gopher/GopherItem.h"

#include <string>
#include <string_view>

// True when `text` holds no NUL, CR or LF.
bool IsWholeRequestText(std::string_view text);

// The status text of a request that is not sent, naming the item by `name`; empty when the
// selector and the search text may both be sent.
std::string RequestRefusal(std::string_view selector, std::string_view query,
                           std::string_view name);

// The same for an item's own request: its selector, as RequestSelector gives it.
std::string RequestRefusal(const GopherItem &item);
