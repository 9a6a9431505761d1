// A received file shown in each of the text loader's modes, read line by line as the loader
// reads it. Plain text must come through unchanged; the other modes only ever drop text
// (header lines, entry prefixes, codes), so they never show more than the file holds.
//
// Input: one byte choosing the mode, then the file.

#include "tests/fuzz/FuzzSupport.h"

#include "gopher/MenuLine.h"
#include "jobs/TextLineTransform.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);
    TextLineTransform transform(mode);
    std::string shown;
    ForEachLine(file, ReadWholeLine,
                [&](const std::string &line) { transform.append(shown, line); });
    if (mode == kPlainTextMode)
        FUZZ_CHECK(shown == file);
    else
        FUZZ_CHECK(shown.size() <= file.size());
    return 0;
}
