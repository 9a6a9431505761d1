#pragma once

// What the text view shows of each line of a received file, in each of the loader's modes.
// Plain C++ and no file or window of its own, so the transform can be driven line by line
// from anywhere, a fuzzer included.

#include <string>

// The modes of PopulateTextView.
constexpr int kPlainTextMode = 0;        // the file as it stands
constexpr int kAttributeListingMode = 1; // a Gopher+ attribute reply without its block headers
constexpr int kPhoneBookMode = 2;        // a CSO reply without its entry prefixes and codes

class TextLineTransform {
public:
    explicit TextLineTransform(int mode)
        : mode_(mode) {}

    // Appends one whole line of the file (line end included) to `out` as the mode shows it.
    void append(std::string &out, const std::string &line);

private:
    int mode_;
    // True in the attribute mode until the first line that is not a block header.
    bool beforeText_ = true;
};
