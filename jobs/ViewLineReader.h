#pragma once

// Reads a received file as the lines a text view shows. A server can send a line of many
// megabytes; laid out whole it makes the view slow and huge, and held whole it costs its
// size again at every copy. So a line longer than kLongestViewLine characters comes in
// pieces of at most that many, each cut on a whole UTF-8 character, and the view shows each
// piece on a line of its own. The file itself is only read: it keeps the server's bytes.

#include <cstdio>
#include <string_view>
#include <vector>

// Most characters of a line in the view, its line end not counted.
constexpr std::size_t kLongestViewLine = 64 * 1024;

class ViewLineReader {
public:
    struct Piece {
        std::string_view text; // with the line end when the piece ends its line
        bool first = true;     // the piece begins a line of the file
        bool broken = false;   // the line goes on in the next piece
    };

    // Reads `file` from where it stands; the caller opens and closes it.
    explicit ViewLineReader(FILE *file, std::size_t longest = kLongestViewLine);

    // The next piece, valid until the next call; false at the end of the file.
    bool next(Piece &piece);

private:
    // Reads until the buffer holds `wanted` bytes after the read position or the file ends.
    void fill(std::size_t wanted);

    FILE *file_;
    std::size_t longest_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // read position in buffer_
    std::size_t end_ = 0;   // end of the bytes read into buffer_
    bool atEnd_ = false;
    bool lineStart_ = true;
};
