#pragma once

// Which icon each item type shows: the type text and the pointer id of its 32 by 32
// picture among the program's resources. Searched in this order; a type not listed (such
// as 'i', information lines) has no icon.

#include <array>
#include <string_view>

struct ItemIconRow {
    const char *type;
    int pointerId;
};

inline constexpr std::array<ItemIconRow, 19> ItemIconTable = {{
    {"0", 10}, // a written page: text file
    {"1", 11}, // a folder: menu
    {"2", 12}, // a telephone: phone-book server
    {"3", 13}, // a plain grey square: error
    {"4", 14}, // HEX: BinHex file
    {"5", 15}, // DOS: DOS archive
    {"6", 16}, // UUE: uuencoded file
    {"7", 17}, // a red book marked I: index search
    {"8", 18}, // a terminal marked TN: telnet session
    {"9", 19}, // BIN: binary file
    {"+", 20}, // a plain grey square: redundant server
    {"T", 21}, // a terminal marked 3270: TN3270 session
    {"g", 22}, // a pencil drawing a line: GIF image
    {"I", 23}, // a pencil drawing a line: image
    {";", 24}, // a film camera: video
    {"h", 25}, // a page marked WWW: HTML page
    {"<", 26}, // a loudspeaker: sound
    {"s", 26}, // a loudspeaker: sound
    {":", 23}, // a pencil drawing a line: bitmap image
}};

// The pointer id for a type text, 0 for none.
constexpr int ItemIconId(std::string_view type) {
    for (const auto &row : ItemIconTable)
        if (type == row.type)
            return row.pointerId;
    return 0;
}
