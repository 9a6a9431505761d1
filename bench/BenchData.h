#pragma once

// The replies the fetch benchmarks serve and the check of what each side stored: the same
// bytes in every run, so the two sides and two runs compare.

#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace bench {

// Cheap deterministic bytes: the content only has to be incompressible and reproducible.
struct XorShift {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

inline std::string makeBinary(std::size_t size) {
    std::string bytes(size, '\0');
    XorShift random;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = random.next();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

// Prose-like lines of 30 to 89 characters ending in CR LF. No line starts with a dot, so
// the text has no lone-dot line and the whole file is the reply.
inline std::string makeText(std::size_t size) {
    static const char *const words[] = {"gopher", "menu",   "selector", "server", "item",
                                        "text",   "binary", "hole",     "burrow", "the",
                                        "a",      "of",     "and",      "to",     "index"};
    std::string text;
    text.reserve(size + 128);
    XorShift random;
    while (text.size() < size) {
        const std::size_t target = 30 + random.next() % 60;
        std::string line;
        while (line.size() < target) {
            if (!line.empty())
                line += ' ';
            line += words[random.next() % std::size(words)];
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

inline std::string readFile(const std::filesystem::path &path) {
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Empty when the file holds exactly `expected`, else what is wrong with it.
inline std::string checkStored(const std::filesystem::path &path, const std::string &expected) {
    const std::string stored = readFile(path);
    if (stored == expected)
        return {};
    const auto mismatch =
        std::mismatch(stored.begin(), stored.end(), expected.begin(), expected.end());
    return path.string() + ": " + std::to_string(stored.size()) + " bytes stored, " +
           std::to_string(expected.size()) + " expected, first difference at byte " +
           std::to_string(mismatch.first - stored.begin());
}

// Prints the median times of each case, ours and curl's, and their ratio; whether every
// ratio is within `goal`.
template <class Cases>
bool printMedians(const Cases &cases, int runs, double goal) {
    std::printf("\nmedian of %d runs:\n", runs);
    bool goalMet = true;
    for (const auto &c : cases) {
        const double ours = median(c.ours);
        const double curl = median(c.curl);
        const double ratio = ours / curl;
        const double megabytes = static_cast<double>(c.expected->size()) / (1024.0 * 1024.0);
        std::printf("  %-13s ours %7.3f s (%6.1f MB/s)  curl %7.3f s (%6.1f MB/s)  "
                    "ours/curl %.2f\n",
                    c.name, ours, megabytes / ours, curl, megabytes / curl, ratio);
        goalMet = goalMet && ratio <= goal;
    }
    return goalMet;
}

} // namespace bench
