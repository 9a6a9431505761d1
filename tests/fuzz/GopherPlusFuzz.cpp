// A Gopher+ attribute reply ("selector TAB !") shown in the attribute mode of the text
// loader, read in whole lines and in short pieces.
//
// Read whole: a block header line (one that begins with "+") never shows; before the first
// line of text it shows nothing, after it exactly one empty line; every other line shows
// byte for byte. So no line of the view begins with "+", and the view is the text lines with
// one empty line for each header between them. Read in pieces, the view is the same but for
// the line feed after each cut piece of text.
//
// Input: one byte choosing the piece limit, then the reply as stored.

#include "tests/fuzz/FuzzSupport.h"

#include "jobs/TextLineTransform.h"
#include "jobs/ViewLineReader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The view of the reply read whole, line by line, each line checked as it goes.
std::string showWhole(const std::string &reply) {
    FILE *file = OpenBytes(reply);
    std::string view;
    if (!file)
        return view;
    // Longer than the reply, the limit gives every line whole.
    ViewLineReader reader(file, reply.size() + 1);
    TextLineTransform transform(kAttributeListingMode);
    ViewLineReader::Piece piece;
    bool textSeen = false;
    while (reader.next(piece)) {
        FUZZ_CHECK(piece.first && !piece.broken);
        const std::size_t before = view.size();
        transform.append(view, piece.text);
        const std::string_view shown = std::string_view(view).substr(before);
        if (piece.text.front() == '+') {
            FUZZ_CHECK(shown == (textSeen ? "\n" : ""));
        } else {
            FUZZ_CHECK(shown == piece.text);
            textSeen = true;
        }
    }
    std::fclose(file);
    return view;
}

// The view read in pieces of at most `limit`, without the line feeds the cuts add.
std::string showInPieces(const std::string &reply, std::size_t limit) {
    FILE *file = OpenBytes(reply);
    std::string view;
    if (!file)
        return view;
    ViewLineReader reader(file, limit);
    TextLineTransform transform(kAttributeListingMode);
    ViewLineReader::Piece piece;
    bool header = false;
    while (reader.next(piece)) {
        if (piece.first)
            header = piece.text.front() == '+';
        const std::size_t before = view.size();
        transform.append(view, piece.text, piece.first, piece.broken);
        if (header) {
            // A header's pieces show nothing but the one empty line of its first.
            FUZZ_CHECK(view.size() - before <= (piece.first ? 1u : 0u));
        } else if (piece.broken) {
            FUZZ_CHECK(!view.empty() && view.back() == '\n');
            view.pop_back();
        }
    }
    std::fclose(file);
    return view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t limit = 4 + data[0] % 60;
    const std::string reply(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::string whole = showWhole(reply);
    // No line of the view is a header line.
    FUZZ_CHECK(!whole.starts_with('+'));
    FUZZ_CHECK(whole.find("\n+") == std::string::npos);
    FUZZ_CHECK(whole.size() <= reply.size());
    FUZZ_CHECK(showInPieces(reply, limit) == whole);
    return 0;
}
