// A received file shown in each of the text loader's modes, read in the pieces the loader
// reads it in (lines cut short here, so that cuts are frequent). The pieces put together are
// the file; no piece is longer than the limit plus a line end, and a cut splits neither a
// UTF-8 character of valid text nor a CR LF. Plain text comes through unchanged but for one
// line feed after each cut piece; the other modes only ever drop text (header lines, entry
// prefixes, codes), so they never show more than that.
//
// Input: one byte choosing the mode, then the file.

#include "tests/fuzz/FuzzSupport.h"

#include "jobs/TextLineTransform.h"
#include "jobs/ViewLineReader.h"

#include <cstdint>

namespace {

constexpr std::size_t kLimit = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);
    FILE *stream = OpenBytes(file);
    if (!stream)
        return 0;
    TextLineTransform transform(mode);
    ViewLineReader reader(stream, kLimit);
    ViewLineReader::Piece piece;
    std::string joined, shown;
    std::size_t cuts = 0;
    bool lineStart = true;
    while (reader.next(piece)) {
        FUZZ_CHECK(!piece.text.empty());
        FUZZ_CHECK(piece.first == lineStart);
        FUZZ_CHECK(piece.text.size() <= kLimit + 2);
        if (piece.broken) {
            ++cuts;
            FUZZ_CHECK(piece.text.size() <= kLimit && piece.text.find('\n') == piece.text.npos);
            const std::size_t end = joined.size() + piece.text.size();
            FUZZ_CHECK(!(piece.text.back() == '\r' && end < file.size() && file[end] == '\n'));
            if (IsValidUtf8(file))
                FUZZ_CHECK(IsValidUtf8(piece.text));
        }
        lineStart = !piece.broken;
        joined += piece.text;
        transform.append(shown, piece.text, piece.first, piece.broken);
    }
    std::fclose(stream);
    FUZZ_CHECK(joined == file);
    if (mode == kPlainTextMode)
        FUZZ_CHECK(shown.size() == file.size() + cuts);
    else
        FUZZ_CHECK(shown.size() <= file.size() + cuts);
    return 0;
}
