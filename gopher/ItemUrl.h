#pragma once

// The gopher:// URL a person may copy for an item, or see in its tooltip.

#include "gopher/GopherItem.h"

#include <string>

// The item's URL, which reads back to the item itself (its type, selector, host and port);
// empty for an item no URL leads to: an information line, an item without a host, and one
// whose host or port a URL cannot carry. A server chooses the host it names, and a host such
// as "h/1/x" would make a URL that leads to another item than the one the person copied.
std::string ItemUrl(const GopherItem &item);
