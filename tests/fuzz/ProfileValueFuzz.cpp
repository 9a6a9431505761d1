// Profile values as a hand or a damaged file could leave them, read as the program reads
// numbers, colours, fonts and placements. Every reader must give a value within its range,
// and what the program writes for that value must read back as the same value.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/ProfileValues.h"

#include <climits>
#include <cstdint>
#include <string>

namespace {

void checkNumbers(const std::string &value) {
    // Every position, one past the end included, as the readers may ask for any of them.
    for (std::size_t position = 0; position <= value.size() + 1; ++position)
        (void)NumberAt(value, position);
    const int first = NumberAt(value, 0);
    FUZZ_CHECK(NumberAt(std::to_string(first), 0) == first);
}

void checkColour(const std::string &value) {
    const ColourValue colour = ParseColourValue(value);
    for (const int part : {colour.red, colour.green, colour.blue})
        FUZZ_CHECK(part >= 0 && part <= 255);
    const std::string written = FormatColourValue(colour);
    FUZZ_CHECK(written.size() == 11);
    FUZZ_CHECK(ParseColourValue(written) == colour);
}

void checkFont(const std::string &value) {
    const FontValue font = ParseFontValue(value);
    FUZZ_CHECK(font.size >= 0);
    if (font.size == 0) {
        FUZZ_CHECK(font.face.empty());
        return;
    }
    FUZZ_CHECK(!font.face.empty());
    const FontValue again = ParseFontValue(FormatFontValue(font.size, font.face));
    FUZZ_CHECK(again.size == font.size && again.face == font.face);
}

void checkPlacement(const std::string &value) {
    const auto numbers = ParsePlacementValue(value);
    for (const int n : numbers)
        FUZZ_CHECK(n >= -kPlacementLimit && n <= kPlacementLimit);
    // The sums the main window makes of them stay within an int.
    FUZZ_CHECK(static_cast<long long>(numbers[0]) + numbers[2] <= INT_MAX);
    FUZZ_CHECK(ParsePlacementValue(FormatPlacementValue(numbers)) == numbers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Values are read at most 255 bytes long; longer input is read as it would be cut.
    std::string value(reinterpret_cast<const char *>(data), size < 255 ? size : 255);
    checkNumbers(value);
    checkColour(value);
    checkFont(value);
    checkPlacement(value);
    return 0;
}
