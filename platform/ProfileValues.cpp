/*
 * Reads and writes the profile's value texts. NumberAt is the one number reader; the colour, font
 * and placement parsers call it at fixed offsets or after each comma, so any text gives an
 * in-range result that the matching Format function writes back in the same layout.
 */
#include "platform/ProfileValues.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

int NumberAt(const std::string &value, std::size_t position) {
    std::size_t i = position;
    const bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    // Saturates rather than overflowing on an absurd run of digits.
    long long number = 0;
    // The cap of INT_MAX + 1 lets "-2147483648" negate to exactly INT_MIN, while "99999999999"
    // stops at the cap and the clamp below turns it into INT_MAX.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = std::min(number * 10 + (value[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    number = negative ? -number : number;
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

ColourValue ParseColourValue(const std::string &value) {
    // Offsets 0, 4 and 8 match the "%03d," fields written below, so "000,128,255" gives 0, 128 and
    // 255.
    return {NumberAt(value, 0) & 0xFF, NumberAt(value, 4) & 0xFF, NumberAt(value, 8) & 0xFF};
}

std::string FormatColourValue(const ColourValue &colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d,%03d,%03d", colour.red & 0xFF, colour.green & 0xFF,
                  colour.blue & 0xFF);
    return text;
}

FontValue ParseFontValue(const std::string &value) {
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])))
        return {};
    // The first non-digit must be a dot with a face after it: "10.Courier" gives 10 and "Courier",
    // while "10" or "10." give no font.
    const std::size_t dot = value.find_first_not_of("0123456789");
    if (dot == std::string::npos || value[dot] != '.' || dot + 1 == value.size())
        return {};
    const int size = NumberAt(value, 0);
    if (size <= 0)
        return {};
    return {size, value.substr(dot + 1)};
}

std::string FormatFontValue(int size, const std::string &face) {
    return std::to_string(size) + "." + face;
}

std::array<int, 4> ParsePlacementValue(const std::string &value) {
    // By commas rather than at fixed positions: a number wider than four digits (a large
    // desktop, a negative corner) is written wider and must still read back as written.
    std::array<int, 4> numbers{};
    std::size_t start = 0;
    for (int &number : numbers) {
        // A field with no comma after it sets start past the end, so every later field stays 0:
        // "10,20" reads 10, 20, 0, 0.
        if (start > value.size())
            break;
        number = std::clamp(NumberAt(value, start), -kPlacementLimit, kPlacementLimit);
        const std::size_t comma = value.find(',', start);
        start = comma == std::string::npos ? value.size() + 1 : comma + 1;
    }
    return numbers;
}

std::string FormatPlacementValue(const std::array<int, 4> &numbers) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d,%04d,%04d,%04d", numbers[0], numbers[1], numbers[2],
                  numbers[3]);
    return text;
}
