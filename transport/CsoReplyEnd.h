#pragma once

// Finds the end of a CSO nameserver's reply in the bytes as they come, however the chunks
// split them: the line feed that ends the reply's first line whose result code is 200 or
// more ("200:Ok.", "501:No matches to your query."). Lines of a reply in progress begin
// with "-" ("-200:1:   name: Ann Lee") or carry a code below 200 ("102:There were 2
// matches to your request."). Plain C++ with no socket of its own, so a fuzzer can drive it.

#include <cstddef>
#include <string_view>

class CsoReplyEnd {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // Takes the next bytes of the reply. Returns where in them the reply ended (just past
    // the final line's line feed), or npos when it goes on. Bytes after the end are no part
    // of this reply; once the end is found, further bytes are not looked at.
    std::size_t feed(std::string_view bytes);

    bool ended() const { return ended_; }

    // Whether a line that begins with `first` ends a reply: a result code of 200 or more.
    static bool isFinalLineStart(char first) { return first >= '2' && first <= '9'; }

private:
    bool atLineStart_ = true;
    bool finalLine_ = false;
    bool ended_ = false;
};
