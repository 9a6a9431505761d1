#pragma once

// The program's one way from bytes to screen text. Servers send UTF-8, Latin-1 or a mix,
// and say nothing about which: UTF-8 is taken where the bytes are valid UTF-8, Latin-1
// otherwise, so every byte shows as some character and nothing is lost or replaced.
// Everything that shows text from a server, a file or the profile decodes it here: list
// rows, status lines, window titles, the text view.

#include <QString>

#include <string_view>

// Screen text of a short text (a display string, a host name, a status text, a title),
// decided as a whole.
QString DecodeDisplayText(std::string_view bytes);

// Screen text of document bytes, decided line by line, so one stray Latin-1 byte does not
// spoil the rest of a UTF-8 document.
QString DecodeDocumentText(std::string_view bytes);
