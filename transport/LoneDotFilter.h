#pragma once

// Finds the lone-dot lines of a Gopher text reply: lines that hold a single "." (CR LF "."
// CR LF in the stream, or "." CR LF at its very start), wherever the chunks split them. The
// bytes before a dot line are text. Whether the dot line ends the reply is the caller's to
// judge: many servers send text files without escaping a "." line, so one the server sends
// more after is text, and resume() takes the filter past it.

#include <cstddef>
#include <functional>
#include <string_view>

class LoneDotFilter {
public:
    using Sink = std::function<void(const char *, std::size_t)>;

    // Passes the text bytes of the next chunk to `sink`, holding back the few bytes at its
    // end that may yet turn out to start the dot line. Returns true once a dot line was
    // seen; nothing of the stream after it is passed on until resume().
    bool feed(const char *data, std::size_t length, const Sink &sink);

    // Where the dot line ended in the chunk whose feed() found it: the bytes from there on
    // were not passed on.
    std::size_t endInChunk() const { return endInChunk_; }

    // The dot line found was text after all: passes its "." on and keeps its line end as
    // the possible start of the next dot line. Feed the rest of the chunk afterwards.
    void resume(const Sink &sink);

    // The held-back bytes, for a stream that ended without the dot line: they are text.
    std::string_view heldBack() const {
        return {carry_ + carryVirtual_, static_cast<std::size_t>(carryLength_ - carryVirtual_)};
    }

    bool done() const { return done_; }

private:
    // The stream's last bytes that form a proper prefix of CR LF "." CR LF. At the start it
    // holds a CR LF of its own (never passed on), so a dot line at the very start is found
    // the same way as any other.
    char carry_[4] = {'\r', '\n', 0, 0};
    int carryLength_ = 2;
    int carryVirtual_ = 2;
    bool done_ = false;
    std::size_t endInChunk_ = 0;
};
