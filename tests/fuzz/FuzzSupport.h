#pragma once

// What the fuzz harnesses share: a check that stops the run with a finding, a file over the
// fuzzer's bytes for the line readers, and a UTF-8 validity test.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A broken expectation is a finding: libFuzzer keeps the input that caused the abort.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// The bytes as a file open for reading, as the program reads its cache files; null for no
// bytes (an empty file gives no lines anyway).
inline FILE *OpenBytes(const std::string &bytes) {
    if (bytes.empty())
        return nullptr;
    return fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
}

// Calls `visit` with every line `read` takes from the bytes.
template <class Read, class Visit>
void ForEachLine(const std::string &bytes, Read read, Visit visit) {
    FILE *file = OpenBytes(bytes);
    if (!file)
        return;
    std::string line;
    while (read(file, line))
        visit(line);
    std::fclose(file);
}

inline bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}
