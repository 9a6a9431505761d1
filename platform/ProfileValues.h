#pragma once

// The text of the profile's values as the program reads and writes them: numbers, colours
// ("%03d,%03d,%03d"), fonts ("size.face") and placements ("%04d,%04d,%04d,%04d"). The
// profile is a file a person may edit by hand, so every reader takes any text and gives a
// value within its range. Plain C++: the settings and the windows build on it.

#include <array>
#include <cstddef>
#include <string>

// The decimal number at position of value: an optional sign, then digits up to the first
// other character. No digits, or a position past the end, give 0; a number too large for
// an int gives the nearest one.
int NumberAt(const std::string &value, std::size_t position);

// A colour's red, green and blue, each 0 to 255, read at positions 0, 4 and 8 (the low
// eight bits of each number).
struct ColourValue {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const ColourValue &, const ColourValue &) = default;
};
ColourValue ParseColourValue(const std::string &value);
std::string FormatColourValue(const ColourValue &colour);

// A font: "size.face". A size of 0 means the value names no font (no leading positive
// size, no dot, or no face after it).
struct FontValue {
    int size = 0;
    std::string face;
};
FontValue ParseFontValue(const std::string &value);
std::string FormatFontValue(int size, const std::string &face);

// Four numbers separated by commas, each within +-kPlacementLimit, so that sums of them
// (a corner, a right edge) never overflow. A field that is missing reads as 0.
constexpr int kPlacementLimit = 1'000'000;
std::array<int, 4> ParsePlacementValue(const std::string &value);
std::string FormatPlacementValue(const std::array<int, 4> &numbers);
