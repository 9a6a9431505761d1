// A server's uuencoded file through the header rewrite that runs before the decoder, read in
// pieces of varying size so that lines and headers meet every buffer boundary. A file
// that is refused must hold a "begin" line of no known form (or one too long to be a
// header). Otherwise every line that begins with "begin" comes out as a known form naming
// a plain base name with a mode of read and write bits only, every other line comes out
// byte for byte, and the result is left as it is by a second rewrite.
//
// Input: one byte choosing the piece size, then the file.

#include "tests/fuzz/FuzzSupport.h"

#include "jobs/UuencodedHeader.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kForms[] = {"begin", "begin-base64", "begin-encoded",
                                       "begin-base64-encoded"};

// The lines with their line feeds; the last may have none.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> all;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::size_t n = feed == std::string_view::npos ? text.size() : feed + 1;
        all.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return all;
}

bool isPlainBaseName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.front() == '.' || name.front() == '~' ||
        name.front() == ' ')
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

// A rewritten header: "KEYWORD MODE NAME\n" with a known keyword, three octal digits of
// read and write bits, and a plain base name (in base64 for the encoded forms).
void checkHeader(std::string_view line) {
    FUZZ_CHECK(line.ends_with('\n'));
    line.remove_suffix(1);
    const std::size_t keywordEnd = line.find(' ');
    FUZZ_CHECK(keywordEnd != std::string_view::npos);
    const std::string_view keyword = line.substr(0, keywordEnd);
    bool known = false;
    for (std::string_view form : kForms)
        known = known || keyword == form;
    FUZZ_CHECK(known);
    const std::string_view mode = line.substr(keywordEnd + 1, 3);
    FUZZ_CHECK(mode.size() == 3 && line.size() > keywordEnd + 4 && line[keywordEnd + 4] == ' ');
    for (char digit : mode)
        FUZZ_CHECK(digit == '0' || digit == '2' || digit == '4' || digit == '6');
    std::string name(line.substr(keywordEnd + 5));
    if (keyword.ends_with("-encoded")) {
        std::string decoded;
        FUZZ_CHECK(DecodeBase64(name, decoded));
        FUZZ_CHECK(EncodeBase64(decoded) == name);
        name = decoded;
    }
    FUZZ_CHECK(isPlainBaseName(name));
}

// Whether a file may be refused: a "begin" line that is no known form followed by a blank,
// or is longer than a header may be.
bool mayBeRefused(const std::vector<std::string_view> &in) {
    for (std::string_view line : in) {
        if (!line.starts_with("begin"))
            continue;
        std::string_view text = line.substr(0, line.find('\n'));
        if (text.size() > kMaxHeaderLine)
            return true;
        while (text.ends_with('\r'))
            text.remove_suffix(1);
        bool known = false;
        for (std::string_view form : kForms)
            known = known || (text.starts_with(form) && text.substr(form.size()).starts_with(' '));
        if (!known)
            return true;
    }
    return false;
}

ConfineResult confine(const std::string &bytes, std::size_t piece, std::string &out) {
    char *buffer = nullptr;
    std::size_t size = 0;
    FILE *written = open_memstream(&buffer, &size);
    FILE *read = OpenBytes(bytes);
    const ConfineResult result =
        read ? ConfineUuencodedStream(read, written, piece) : ConfineResult::Done;
    if (read)
        std::fclose(read);
    std::fclose(written);
    out.assign(buffer, size);
    std::free(buffer);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] < 128 ? data[0] % 64 + 1 : kConfinePiece;
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::vector<std::string_view> in = lines(file);
    std::string out;
    const ConfineResult result = confine(file, piece, out);
    FUZZ_CHECK(result == ConfineResult::Done || result == ConfineResult::Refused);
    FUZZ_CHECK((result == ConfineResult::Refused) == mayBeRefused(in));
    if (result == ConfineResult::Refused)
        return 0;
    const std::vector<std::string_view> rewritten = lines(out);
    FUZZ_CHECK(rewritten.size() == in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i].starts_with("begin"))
            checkHeader(rewritten[i]);
        else
            FUZZ_CHECK(rewritten[i] == in[i]);
    }
    std::string again;
    FUZZ_CHECK(confine(out, kConfinePiece, again) == ConfineResult::Done);
    FUZZ_CHECK(again == out);
    return 0;
}
