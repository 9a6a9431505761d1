/*
 * Scans reply chunks byte by byte, keeping line state across calls, for the line feed that closes
 * the first line whose opening byte is 2 to 9.
 */
#include "transport/CsoReplyEnd.h"

std::size_t CsoReplyEnd::feed(std::string_view bytes) {
    if (ended_)
        return npos;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (atLineStart_)
            finalLine_ = isFinalLineStart(c);
        atLineStart_ = c == '\n';
        // Feeding "200:Ok.\n" finds the line feed at index 7 and returns 8.
        if (atLineStart_ && finalLine_) {
            ended_ = true;
            return i + 1;
        }
    }
    return npos;
}
