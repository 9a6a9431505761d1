// A text reply fed to the lone-dot filter in chunks split wherever the fuzzer likes, and
// compared with a plain search of the whole reply: the text and the end found must not
// depend on where the chunks were split. Fed again with every dot line taken for text, the
// filter must give back the reply whole and stop at every dot line on the way.
//
// Input: one byte giving the number of split points, that many bytes of split positions,
// then the reply.

#include "tests/fuzz/FuzzSupport.h"

#include "transport/LoneDotFilter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Outcome {
    std::string text;
    bool done;
};

// The whole reply searched at once: the text ends behind the line end that precedes the
// first lone-dot line; a dot line at the very start ends an empty text.
Outcome searchWhole(const std::string &reply) {
    const std::string framed = "\r\n" + reply;
    const std::size_t hit = framed.find("\r\n.\r\n");
    if (hit == std::string::npos)
        return {reply, false};
    return {reply.substr(0, hit), true};
}

Outcome filterInChunks(const std::string &reply, const std::vector<std::size_t> &cuts) {
    LoneDotFilter filter;
    Outcome out{{}, false};
    const LoneDotFilter::Sink sink = [&](const char *d, std::size_t n) {
        FUZZ_CHECK(n > 0);
        out.text.append(d, n);
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : reply.size();
        const bool done = filter.feed(reply.data() + from, to - from, sink);
        FUZZ_CHECK(done == filter.done());
        if (done && !out.done) {
            out.done = true;
            // Whatever follows the dot line is passed on no more.
            const std::size_t before = out.text.size();
            filter.feed(reply.data() + to, reply.size() - to, sink);
            FUZZ_CHECK(out.text.size() == before);
            return out;
        }
        from = to;
    }
    out.text.append(filter.heldBack());
    return out;
}

// Every lone-dot line of the reply, overlapping ones included (".\r\n.\r\n" holds two).
std::size_t countDotLines(const std::string &reply) {
    const std::string framed = "\r\n" + reply;
    std::size_t count = 0;
    for (std::size_t at = framed.find("\r\n.\r\n"); at != std::string::npos;
         at = framed.find("\r\n.\r\n", at + 1))
        ++count;
    return count;
}

struct Resumed {
    std::string text;
    std::size_t stops = 0;
};

// Feeds the chunks, resuming after each dot line with the rest of its chunk.
Resumed resumeInChunks(const std::string &reply, const std::vector<std::size_t> &cuts) {
    LoneDotFilter filter;
    Resumed out;
    const LoneDotFilter::Sink sink = [&](const char *d, std::size_t n) {
        FUZZ_CHECK(n > 0);
        out.text.append(d, n);
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : reply.size();
        std::size_t at = from;
        while (filter.feed(reply.data() + at, to - at, sink)) {
            ++out.stops;
            at += filter.endInChunk();
            FUZZ_CHECK(at <= to);
            // What was passed on is the text up to the dot line, which ends here.
            FUZZ_CHECK(reply.compare(0, at, out.text + ".\r\n") == 0);
            filter.resume(sink);
        }
        from = to;
    }
    out.text.append(filter.heldBack());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t cutCount = std::min<std::size_t>(data[0], size - 1);
    const std::string reply(reinterpret_cast<const char *>(data + 1 + cutCount),
                            size - 1 - cutCount);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < cutCount; ++i)
        cuts.push_back(reply.empty() ? 0 : data[1 + i] * reply.size() / 256);
    std::sort(cuts.begin(), cuts.end());

    const Outcome whole = searchWhole(reply);
    const Outcome chunked = filterInChunks(reply, cuts);
    FUZZ_CHECK(chunked.done == whole.done);
    FUZZ_CHECK(chunked.text == whole.text);

    const Resumed resumed = resumeInChunks(reply, cuts);
    FUZZ_CHECK(resumed.text == reply);
    FUZZ_CHECK(resumed.stops == countDotLines(reply));
    return 0;
}
