#pragma once

// The standard uuencoding of some bytes, as a server would send them, without the "begin"
// line: lines of 45 bytes, the terminating "`" line and "end".

#include <algorithm>
#include <string>

inline std::string UuencodedBody(const std::string &bytes) {
    const auto code = [](unsigned v) { return static_cast<char>(v ? 32 + v : '`'); };
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 45) {
        const std::size_t n = std::min<std::size_t>(45, bytes.size() - at);
        out += code(static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; i += 3) {
            unsigned char b[3] = {0, 0, 0};
            for (std::size_t k = 0; k < 3 && i + k < n; ++k)
                b[k] = static_cast<unsigned char>(bytes[at + i + k]);
            out += code(b[0] >> 2);
            out += code(((b[0] << 4) | (b[1] >> 4)) & 63);
            out += code(((b[1] << 2) | (b[2] >> 6)) & 63);
            out += code(b[2] & 63);
        }
        out += '\n';
    }
    return out + "`\nend\n";
}
