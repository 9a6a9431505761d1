#include "transport/LoneDotFilter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kPattern[] = "\r\n.\r\n";
constexpr int kPatternLength = 5;

// The held-back bytes followed by the new chunk, read as one buffer without copying.
struct Joined {
    const char *carry;
    int carryLength;
    const char *data;
    std::size_t length;

    std::size_t size() const { return carryLength + length; }
    char at(std::size_t i) const {
        return i < static_cast<std::size_t>(carryLength) ? carry[i] : data[i - carryLength];
    }
    bool matchesAt(std::size_t i, int count) const {
        for (int k = 0; k < count; ++k)
            if (at(i + k) != kPattern[k])
                return false;
        return true;
    }
    void emit(std::size_t from, std::size_t to, const LoneDotFilter::Sink &sink) const {
        const std::size_t split = carryLength;
        if (from < std::min(to, split))
            sink(carry + from, std::min(to, split) - from);
        if (to > split && to > from)
            sink(data + (std::max(from, split) - split), to - std::max(from, split));
    }
};

// First position of the whole pattern: those that begin in the held-back bytes are checked
// one by one, the rest with a plain search of the chunk.
std::size_t findPattern(const Joined &j) {
    for (int i = 0; i < j.carryLength; ++i)
        if (i + kPatternLength <= static_cast<int>(j.size()) && j.matchesAt(i, kPatternLength))
            return i;
    const void *hit = memmem(j.data, j.length, kPattern, kPatternLength);
    if (!hit)
        return std::string_view::npos;
    return j.carryLength + (static_cast<const char *>(hit) - j.data);
}

// Length of the longest end of the buffer that is a proper beginning of the pattern.
int partialMatchAtEnd(const Joined &j) {
    for (int k = std::min<int>(kPatternLength - 1, j.size()); k > 0; --k)
        if (j.matchesAt(j.size() - k, k))
            return k;
    return 0;
}

} // namespace

bool LoneDotFilter::feed(const char *data, std::size_t length, const Sink &sink) {
    if (done_)
        return true;
    const Joined j{carry_, carryLength_, data, length};
    const std::size_t hit = findPattern(j);
    if (hit != std::string_view::npos) {
        // The line end before the dot belongs to the text.
        j.emit(carryVirtual_, hit + 2, sink);
        done_ = true;
        endInChunk_ = hit + kPatternLength - carryLength_;
        return true;
    }
    const int keep = partialMatchAtEnd(j);
    const std::size_t keepFrom = j.size() - keep;
    if (keepFrom > static_cast<std::size_t>(carryVirtual_))
        j.emit(carryVirtual_, keepFrom, sink);
    char next[4];
    for (int k = 0; k < keep; ++k)
        next[k] = j.at(keepFrom + k);
    std::memcpy(carry_, next, keep);
    carryVirtual_ = std::max<int>(0, carryVirtual_ - static_cast<int>(keepFrom));
    carryLength_ = keep;
    return false;
}

void LoneDotFilter::resume(const Sink &sink) {
    if (!done_)
        return;
    sink(".", 1);
    // The dot line's CR LF is text not yet passed on, and may begin the next dot line.
    carry_[0] = '\r';
    carry_[1] = '\n';
    carryLength_ = 2;
    carryVirtual_ = 0;
    done_ = false;
}
