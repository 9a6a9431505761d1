// A CSO nameserver's reply as the phone-book query takes it: the end of the reply found in
// chunks split wherever the input says, and the stored reply shown in the phone-book mode
// of the text loader, read in whole lines and in short pieces.
//
// The end: the same wherever the chunks were split, and just past the line feed of the
// first whole line whose first byte is 2 to 9 (a code of 200 or more); no end without such
// a line. The view: nothing is ever added to a line; an entry line ("-200:N:   field:
// value") shows what follows its prefix without the leading blanks, a "102:" or "200:"
// line what follows its code, a line that begins with another code or no code shows whole.
// A line whose first piece holds its prefix or code is shown the same in pieces as whole.
//
// Input: one byte choosing the chunk size and the piece limit, then the reply.

#include "tests/fuzz/FuzzSupport.h"

#include "jobs/TextLineTransform.h"
#include "jobs/ViewLineReader.h"
#include "transport/CsoReplyEnd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Where the reply ends, found by looking at each whole line in turn.
std::size_t endByLines(std::string_view reply) {
    for (std::size_t start = 0; start < reply.size();) {
        const std::size_t feed = reply.find('\n', start);
        if (feed == reply.npos)
            return CsoReplyEnd::npos;
        if (reply[start] >= '2' && reply[start] <= '9')
            return feed + 1;
        start = feed + 1;
    }
    return CsoReplyEnd::npos;
}

std::size_t endInChunks(std::string_view reply, std::size_t chunk) {
    CsoReplyEnd end;
    for (std::size_t at = 0; at < reply.size(); at += chunk) {
        const std::size_t found = end.feed(reply.substr(at, chunk));
        if (found != CsoReplyEnd::npos) {
            FUZZ_CHECK(end.ended() && found > 0 && found <= chunk);
            FUZZ_CHECK(end.feed("200:Ok.\n") == CsoReplyEnd::npos); // nothing after the end
            return at + found;
        }
    }
    FUZZ_CHECK(!end.ended());
    return CsoReplyEnd::npos;
}

struct Line {
    std::string text;  // the file's line, its line end included
    std::string first; // its first piece when read in pieces
    std::string whole; // shown, read whole
    std::string piecewise;
};

// The stored reply read as the loader reads it: whole lines, then pieces of at most `limit`.
std::vector<Line> show(const std::string &stored, std::size_t limit) {
    std::vector<Line> lines;
    // Longer than the reply, the limit gives every line whole.
    const std::size_t whole = stored.size() + 1;
    for (const std::size_t longest : {whole, limit}) {
        FILE *file = OpenBytes(stored);
        if (!file)
            return lines;
        ViewLineReader reader(file, longest);
        TextLineTransform transform(kPhoneBookMode);
        ViewLineReader::Piece piece;
        std::size_t index = 0;
        while (reader.next(piece)) {
            if (longest == whole) {
                FUZZ_CHECK(piece.first && !piece.broken);
                lines.push_back({std::string(piece.text), {}, {}, {}});
                transform.append(lines.back().whole, piece.text);
                continue;
            }
            if (piece.first)
                ++index;
            FUZZ_CHECK(index >= 1 && index <= lines.size());
            Line &line = lines[index - 1];
            if (piece.first)
                line.first = piece.text;
            transform.append(line.piecewise, piece.text, piece.first, piece.broken);
            // The line feed after a cut piece is the view's own: it goes for the comparison.
            if (piece.broken) {
                FUZZ_CHECK(!line.piecewise.empty() && line.piecewise.back() == '\n');
                line.piecewise.pop_back();
            }
        }
        std::fclose(file);
    }
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The head of a line decides how it is shown: for an entry line its prefix up to the
// second colon and the blanks after it, for a code line its code up to the colon.
bool headIn(std::string_view line, std::string_view first) {
    if (first.size() == line.size())
        return true;
    if (line[0] == '-') {
        const std::size_t colon = first.find(':');
        const std::size_t second = colon == first.npos ? colon : first.find(':', colon + 1);
        return second != first.npos && first.find_first_not_of(' ', second + 1) != first.npos;
    }
    return first.find(':') != first.npos;
}

void checkLine(const Line &line) {
    const std::string_view text = line.text;
    const std::string_view shown = line.whole;
    // Nothing is ever added: what shows is the end of the line.
    FUZZ_CHECK(shown.size() <= text.size());
    FUZZ_CHECK(text.substr(text.size() - shown.size()) == shown);
    if (text.starts_with("-200:")) {
        const std::size_t second = text.find(':', 5);
        if (second != text.npos) {
            std::string_view value = text.substr(second + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            FUZZ_CHECK(shown == value);
        }
    } else if (text.starts_with("102:") || text.starts_with("200:")) {
        FUZZ_CHECK(shown == text.substr(4));
    } else if (text[0] != '-' && text[0] != '+' && text[0] != '0' && text[0] != '1' &&
               text[0] != '2' && !isBlank(text[0])) {
        FUZZ_CHECK(shown == text);
    }
    if (headIn(text, line.first))
        FUZZ_CHECK(line.piecewise == line.whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 32;
    const std::size_t limit = 8 + data[0] / 32 * 4;
    const std::string reply(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::size_t end = endByLines(reply);
    FUZZ_CHECK(endInChunks(reply, chunk) == end);
    FUZZ_CHECK(endInChunks(reply, reply.size() + 1) == end);

    // What the exchange stores, and the view then shows.
    const std::string stored = end == CsoReplyEnd::npos ? reply : reply.substr(0, end);
    for (const Line &line : show(stored, limit))
        checkLine(line);
    return 0;
}
