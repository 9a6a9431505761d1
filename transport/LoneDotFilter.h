#pragma once

// Finds the end of a Gopher text reply: the first line that holds a single "." (CR LF "."
// CR LF in the stream, or "." CR LF at its very start), wherever the chunks split it. The
// bytes before the dot line are the text; the dot line and everything after it are not.

#include <cstddef>
#include <functional>
#include <string_view>

class LoneDotFilter {
public:
    using Sink = std::function<void(const char *, std::size_t)>;

    // Passes the text bytes of the next chunk to `sink`, holding back the few bytes at its
    // end that may yet turn out to start the dot line. Returns true once the dot line was
    // seen; nothing of the stream after it is passed on.
    bool feed(const char *data, std::size_t length, const Sink &sink);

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
};
