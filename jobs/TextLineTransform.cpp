#include "jobs/TextLineTransform.h"

#include <algorithm>
#include <string_view>

namespace {

// An entry line of a CSO reply ("-200:1:   title: Librarian") without its prefix up to the
// second colon and the blanks after it. Cutting at the colon rather than after a fixed
// seven characters also strips entry numbers of two or more digits ("-200:12:").
std::string_view entryValue(std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second != line.npos)
        line.remove_prefix(second + 1);
    else
        line.remove_prefix(std::min<std::size_t>(7, line.size()));
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line;
}

// The reply code at the start of a CSO line, as the decimal reading of its leading text
// (blanks, a sign, digits); only whether it is 102 or 200 matters.
long replyCode(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    const bool negative = i < line.size() && line[i] == '-';
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    long code = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && code < 1000; ++i)
        code = code * 10 + (line[i] - '0');
    return negative ? -code : code;
}

} // namespace

void TextLineTransform::append(std::string &out, std::string_view piece, bool first, bool broken) {
    if (first)
        appendFirst(out, piece);
    else if (!hidden_ && mode_ >= kPlainTextMode && mode_ <= kPhoneBookMode)
        out += piece;
    if (broken && !hidden_ && mode_ >= kPlainTextMode && mode_ <= kPhoneBookMode)
        out += '\n';
}

void TextLineTransform::appendFirst(std::string &out, std::string_view line) {
    hidden_ = false;
    switch (mode_) {
    case kPlainTextMode:
        out += line;
        break;
    case kAttributeListingMode:
        if (line.empty() || line[0] != '+') {
            beforeText_ = false;
            out += line;
        } else {
            hidden_ = true;
            if (!beforeText_)
                out += '\n'; // one empty line between attribute blocks
        }
        break;
    case kPhoneBookMode:
        if (!line.empty() && line[0] == '-') {
            out += entryValue(line);
        } else if (const long code = replyCode(line); code == 102 || code == 200) {
            out += line.substr(std::min<std::size_t>(4, line.size()));
        } else {
            out += line;
        }
        break;
    default:
        break;
    }
}
