#pragma once

// What the text view shows of each line of a received file, in each of the loader's modes.
// Plain C++ and no file or window of its own, so the transform can be driven line by line
// from anywhere, a fuzzer included.

#include <string>
#include <string_view>

// The modes of PopulateTextView.
constexpr int kPlainTextMode = 0;        // the file as it stands
constexpr int kAttributeListingMode = 1; // a Gopher+ attribute reply without its block headers
constexpr int kPhoneBookMode = 2;        // a CSO reply without its entry prefixes and codes

class TextLineTransform {
public:
    explicit TextLineTransform(int mode)
        : mode_(mode) {}

    // Appends one whole line of the file (line end included) to `out` as the mode shows it.
    void append(std::string &out, std::string_view line) { append(out, line, true, false); }

    // Appends one piece of a line that comes in pieces. Only a piece that begins its line
    // (`first`) is read as a header or entry line: the rest of a line goes as its first
    // piece went. After a `broken` piece the line goes on in the next one, and the view
    // shows it from a line of its own.
    void append(std::string &out, std::string_view piece, bool first, bool broken);

private:
    void appendFirst(std::string &out, std::string_view line);

    int mode_;
    // True in the attribute mode until the first line that is not a block header.
    bool beforeText_ = true;
    // The line under way is a block header, which is not shown.
    bool hidden_ = false;
};
