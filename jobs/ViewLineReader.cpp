#include "jobs/ViewLineReader.h"

#include "gopher/GopherItem.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes read from the file at a time, beyond what one piece needs.
constexpr std::size_t kReadSize = 256 * 1024;

// A UTF-8 character is at most this long: whether a cut splits one shows within as many
// bytes after it.
constexpr std::size_t kLongestCharacter = 4;

} // namespace

ViewLineReader::ViewLineReader(FILE *file, std::size_t longest)
    : file_(file)
    , longest_(std::max<std::size_t>(longest, kLongestCharacter))
    , buffer_(longest_ + kLongestCharacter + kReadSize) {}

void ViewLineReader::fill(std::size_t wanted) {
    if (end_ - begin_ >= wanted || atEnd_)
        return;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < wanted && !atEnd_) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        end_ += got;
        atEnd_ = got == 0;
    }
}

bool ViewLineReader::next(Piece &piece) {
    // Enough to see a whole piece, its line end ("\r\n" at most) and the character at a cut.
    fill(longest_ + 2 + kLongestCharacter);
    if (begin_ == end_)
        return false;
    const std::string_view rest(buffer_.data() + begin_, end_ - begin_);
    // What is left when the file ends within a piece's length is the file's last line.
    std::size_t length = rest.size();
    bool whole = length <= longest_;
    if (const std::size_t lineEnd = rest.substr(0, longest_ + 2).find('\n');
        lineEnd != std::string_view::npos) {
        const bool crlf = lineEnd > 0 && rest[lineEnd - 1] == '\r';
        if (lineEnd - (crlf ? 1 : 0) <= longest_) {
            length = lineEnd + 1;
            whole = true;
        }
    }
    // A longer line is cut before its line end can be in the piece, so a cut never falls
    // inside a "\r\n", which the view would show as two line breaks.
    if (!whole)
        length = CutOnWholeCharacter(rest, longest_).size();
    piece = {rest.substr(0, length), lineStart_, !whole};
    lineStart_ = whole;
    begin_ += length;
    return true;
}
