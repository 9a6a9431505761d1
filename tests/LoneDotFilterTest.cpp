#include "transport/LoneDotFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Stored {
    std::string text;
    bool done;
};

// Feeds the stream in the given pieces; a stream that ends without its dot line keeps
// what was held back, as the receive routine does at a close.
Stored filter(const std::vector<std::string> &pieces) {
    LoneDotFilter f;
    std::string text;
    const LoneDotFilter::Sink sink = [&](const char *d, std::size_t n) { text.append(d, n); };
    for (const auto &p : pieces)
        if (f.feed(p.data(), p.size(), sink))
            return {text, true};
    text.append(f.heldBack());
    return {text, false};
}

struct Case {
    const char *name;
    std::string stream;
    std::string text;
    bool done;
};

const std::vector<Case> kCases = {
    {"menu", "1Docs\t/d\th\t70\r\n0Read me\t/r\th\t70\r\n.\r\n",
     "1Docs\t/d\th\t70\r\n0Read me\t/r\th\t70\r\n", true},
    {"empty menu", ".\r\n", "", true},
    {"lines ending in a dot are text", "x.\r\n..\r\n. \r\nend.\r\n.\r\n",
     "x.\r\n..\r\n. \r\nend.\r\n", true},
    {"junk after the dot line", "a\r\n.\r\nafter\r\n", "a\r\n", true},
    {"first dot line wins", "a\r\n.\r\nb\r\n.\r\n", "a\r\n", true},
    {"closed without dot line", "a\r\nb\r\n", "a\r\nb\r\n", false},
    {"closed inside what looked like a dot line", "a\r\n.\r", "a\r\n.\r", false},
    {"dot without CR is not the end", "a\r\n.\n.\r\n", "a\r\n.\n.\r\n", false},
    {"NUL bytes are text", std::string("a\0b\r\nc\0\r\n.\r\n", 12),
     std::string("a\0b\r\nc\0\r\n", 9), true},
    {"an empty line, then the dot line", "\r\n.\r\n", "\r\n", true},
};

// Every case, cut at every possible place into two and into single bytes: the boundaries
// must never change what is stored.
TEST(LoneDotFilterTest, StoresTheSameTextWhereverTheChunksSplit) {
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        const Stored whole = filter({c.stream});
        EXPECT_EQ(whole.text, c.text);
        EXPECT_EQ(whole.done, c.done);
        for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
            const Stored two = filter({c.stream.substr(0, cut), c.stream.substr(cut)});
            EXPECT_EQ(two.text, c.text) << "cut at " << cut;
            EXPECT_EQ(two.done, c.done) << "cut at " << cut;
        }
        std::vector<std::string> bytes;
        for (char ch : c.stream)
            bytes.emplace_back(1, ch);
        EXPECT_EQ(filter(bytes).text, c.text);
    }
}

TEST(LoneDotFilterTest, ThreeWaySplitsOfTheTerminatorAcrossChunks) {
    const std::string stream = "abc\r\nx.\r\n.\r\nzz";
    for (size_t a = 0; a <= stream.size(); ++a)
        for (size_t b = a; b <= stream.size(); ++b) {
            const Stored s =
                filter({stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)});
            ASSERT_EQ(s.text, "abc\r\nx.\r\n") << a << "," << b;
            ASSERT_TRUE(s.done);
        }
}

// A dot line the server sent more after is text: resumed after every dot line, the filter
// gives the stream back whole, wherever it was split, and stops at each dot line on the way.
TEST(LoneDotFilterTest, ResumingAfterEveryDotLineGivesBackTheWholeStream) {
    const auto resumed = [](const std::vector<std::string> &pieces, int &stops) {
        LoneDotFilter f;
        std::string text;
        const LoneDotFilter::Sink sink = [&](const char *d, std::size_t n) { text.append(d, n); };
        for (const auto &p : pieces)
            for (std::size_t from = 0; f.feed(p.data() + from, p.size() - from, sink);) {
                from += f.endInChunk();
                ++stops;
                f.resume(sink);
            }
        return text + std::string(f.heldBack());
    };
    std::vector<Case> cases = kCases;
    cases.push_back({"dot lines back to back", ".\r\n.\r\n.\r\nx\r\n.\r\n", "", true});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int expected = 0;
        const std::string framed = "\r\n" + c.stream;
        for (auto at = framed.find("\r\n.\r\n"); at != std::string::npos;
             at = framed.find("\r\n.\r\n", at + 1))
            ++expected;
        for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
            int stops = 0;
            EXPECT_EQ(resumed({c.stream.substr(0, cut), c.stream.substr(cut)}, stops), c.stream)
                << "cut at " << cut;
            EXPECT_EQ(stops, expected) << "cut at " << cut;
        }
    }
}

} // namespace
