#include "jobs/TextLineTransform.h"

#include <algorithm>
#include <cstdlib>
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

// The reply code at the start of a CSO line, as the decimal reading of its leading text.
long replyCode(const std::string &line) {
    return std::strtol(line.c_str(), nullptr, 10);
}

} // namespace

void TextLineTransform::append(std::string &out, const std::string &line) {
    switch (mode_) {
    case kPlainTextMode:
        out += line;
        break;
    case kAttributeListingMode:
        if (line[0] != '+') {
            beforeText_ = false;
            out += line;
        } else if (!beforeText_) {
            out += '\n'; // one empty line between attribute blocks
        }
        break;
    case kPhoneBookMode:
        if (line[0] == '-') {
            out += entryValue(line);
        } else if (const long code = replyCode(line); code == 102 || code == 200) {
            out.append(line, std::min<std::size_t>(4, line.size()));
        } else {
            out += line;
        }
        break;
    default:
        break;
    }
}
