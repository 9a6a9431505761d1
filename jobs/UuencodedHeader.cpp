/*
 * Rewrites the header lines of a uuencoded stream so that a decoder sees only a plain base name
 * and a mode with no execute or set-id bits. ConfineUuencodedStream draws the input through a
 * Reader and holds the start of each line up to its line feed, past kMaxHeaderLine, or to the end.
 * It then either streams the line through unchanged or hands it to ConfineHeaderLine, which
 * matches the keyword against kForms, caps the mode and reduces the name with PlainBaseName.
 * ConfineUuencodedFile runs the stream into a ".part" file that replaces the original only on
 * Done.
 */
#include "jobs/UuencodedHeader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kFallbackName = "uudecoded";
// The mode used when the header's mode text is empty, too long, not octal, or has anything after
// its digits.
constexpr unsigned kDefaultMode = 0644;
// More octal digits than any mode has; a longer text is not read as a number at all.
constexpr std::size_t kMaxModeDigits = 12;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct HeaderForm {
    std::string_view keyword;
    bool encodedName;
};

// Each keyword is matched whole against the text before the first space, so "begin-base64x" or
// "begin\t644 name" is Refused rather than Other.
constexpr std::array<HeaderForm, 4> kForms = {{
    {"begin", false},
    {"begin-base64", false},
    {"begin-encoded", true},
    {"begin-base64-encoded", true},
}};

const HeaderForm *knownForm(std::string_view keyword) {
    for (const HeaderForm &form : kForms) {
        if (form.keyword == keyword)
            return &form;
    }
    return nullptr;
}

// The mode as the header gives it, when it is a plain octal number of sensible length.
unsigned parseMode(std::string_view text) {
    if (text.empty() || text.size() > kMaxModeDigits)
        return kDefaultMode;
    unsigned long mode = 0;
    // Base 8 with no sign, and every character must be a digit: "0755" gives 0755, while "755x",
    // "+755" or "8" fall back to 0644.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mode, 8);
    if (error != std::errc() || end != text.data() + text.size())
        return kDefaultMode;
    return static_cast<unsigned>(mode & 07777);
}

std::string_view dropLeadingBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

std::string confinedName(std::string_view name, bool encoded) {
    if (!encoded)
        return PlainBaseName(name);
    // Trailing carriage returns and blanks are dropped because the strict decode needs a length
    // that is a multiple of four.
    while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
        name.remove_suffix(1);
    std::string decoded;
    // A failed decode may leave some bytes behind, so they are cleared; PlainBaseName of nothing
    // then gives the fallback, which is encoded like any other name.
    if (!DecodeBase64(name, decoded))
        decoded.clear(); // nothing usable: the fallback name
    return EncodeBase64(PlainBaseName(decoded));
}

int alphabetIndex(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// A buffer over the input that hands out what it holds and refills on demand.
class Reader {
public:
    // The buffer has room for one piece beyond the longest header, so holdLineStart can always
    // read past kMaxHeaderLine before it is full; a piece of 0 is taken as 1.
    Reader(FILE *in, std::size_t piece)
        : in_(in)
        , piece_(std::max<std::size_t>(piece, 1))
        , bytes_(piece_ + kMaxHeaderLine + 1) {}

    std::string_view held() const { return {bytes_.data() + start_, end_ - start_}; }
    void consume(std::size_t n) { start_ += n; }
    bool atEnd() const { return eof_ && start_ == end_; }
    bool failed() const { return failed_; }

    // Reads more, keeping what is held; false when nothing more came.
    bool more() {
        // Nothing more is read once the end was met, or when the held bytes already fill the whole
        // buffer from its start.
        if (eof_ || (start_ == 0 && end_ == bytes_.size()))
            return false;
        if (start_ > 0) {
            std::memmove(bytes_.data(), bytes_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        const std::size_t n =
            std::fread(bytes_.data() + end_, 1, std::min(piece_, bytes_.size() - end_), in_);
        end_ += n;
        // Only a read of nothing marks the end, and only then is the stream's error flag looked
        // at, for ReadFailed.
        if (n == 0) {
            eof_ = true;
            failed_ = std::ferror(in_) != 0;
        }
        return n > 0;
    }

    // Holds the line that starts here up to its line feed, or more than a header may be
    // long, or all that is left.
    void holdLineStart() {
        // Held grows until it has a line feed or kMaxHeaderLine + 1 bytes, so a "begin" line with
        // no feed in that span shows up as too long.
        while (held().size() <= kMaxHeaderLine && held().find('\n') == std::string_view::npos &&
               more()) {
        }
    }

private:
    FILE *in_;
    std::size_t piece_;
    std::vector<char> bytes_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

bool write(FILE *out, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// Passes the rest of the current line through; true when its line feed was reached.
bool passRestOfLine(Reader &reader, FILE *out, bool &written) {
    for (;;) {
        const std::string_view held = reader.held();
        const std::size_t feed = held.find('\n');
        const std::size_t n = feed == std::string_view::npos ? held.size() : feed + 1;
        written = write(out, held.substr(0, n)) && written;
        reader.consume(n);
        if (feed != std::string_view::npos)
            return true;
        if (!reader.more())
            return false;
    }
}

} // namespace

HeaderLine ConfineHeaderLine(std::string_view line, std::string &confined) {
    if (!line.starts_with("begin"))
        return HeaderLine::Other;
    // The keyword must be followed by a space; a line with no space at all, such as a bare
    // "begin", is Refused.
    const std::size_t keywordEnd = line.find(' ');
    const HeaderForm *form =
        keywordEnd == std::string_view::npos ? nullptr : knownForm(line.substr(0, keywordEnd));
    if (!form)
        return HeaderLine::Refused;
    // For "begin 755 ../../.profile" the mode text is "755" and the name "../../.profile", which
    // give "begin 644 _profile".
    const std::string_view rest = dropLeadingBlanks(line.substr(keywordEnd + 1));
    const std::size_t modeEnd = rest.find_first_of(" \t");
    // With no blank after the mode there is no name, and it becomes "uudecoded", base64-encoded
    // for the "-encoded" forms.
    const std::string_view name = modeEnd == std::string_view::npos
                                      ? std::string_view()
                                      : dropLeadingBlanks(rest.substr(modeEnd + 1));
    // Read and write bits only: a file from a server is not made a program, let alone a
    // set-user-id one.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", parseMode(rest.substr(0, modeEnd)) & 0666);
    confined =
        std::string(form->keyword) + ' ' + mode + ' ' + confinedName(name, form->encodedName);
    return HeaderLine::Confined;
}

ConfineResult ConfineUuencodedStream(FILE *in, FILE *out, std::size_t piece) {
    Reader reader(in, piece);
    bool written = true;
    std::string confined;
    for (reader.holdLineStart(); !reader.atEnd() && written; reader.holdLineStart()) {
        const std::string_view held = reader.held();
        const std::size_t feed = held.find('\n');
        // With no line feed held, the whole held text is the line: the input's last line, or one
        // longer than a header may be.
        std::string_view line = held.substr(0, feed);
        if (!line.starts_with("begin")) {
            if (!passRestOfLine(reader, out, written))
                break;
            continue;
        }
        if (line.size() > kMaxHeaderLine)
            return ConfineResult::Refused;
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (ConfineHeaderLine(line, confined) == HeaderLine::Refused)
            return ConfineResult::Refused;
        // The rewritten line always ends in a bare "\n", so a "\r\n" ending becomes "\n".
        written = write(out, confined) && write(out, "\n") && written;
        reader.consume(feed == std::string_view::npos ? held.size() : feed + 1);
    }
    // A read error outranks a failed write; a refusal returned earlier, leaving out partly
    // written.
    if (reader.failed())
        return ConfineResult::ReadFailed;
    return written ? ConfineResult::Done : ConfineResult::WriteFailed;
}

ConfineResult ConfineUuencodedFile(const std::string &path) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in)
        return ConfineResult::ReadFailed;
    const std::string rewritten = path + ".part";
    FILE *out = std::fopen(rewritten.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return ConfineResult::WriteFailed;
    }
    ConfineResult result = ConfineUuencodedStream(in, out);
    std::fclose(in);
    if (std::fclose(out) != 0 && result == ConfineResult::Done)
        result = ConfineResult::WriteFailed;
    if (result == ConfineResult::Done && std::rename(rewritten.c_str(), path.c_str()) != 0)
        result = ConfineResult::WriteFailed;
    // On any result but Done the ".part" file is removed and the file at path keeps its bytes.
    if (result != ConfineResult::Done)
        std::remove(rewritten.c_str());
    return result;
}

std::string PlainBaseName(std::string_view name) {
    // Trailing slashes go before the last component is taken, so "dir/" gives "dir" and not an
    // empty name.
    while (!name.empty() && (name.back() == '/' || name.back() == '\r'))
        name.remove_suffix(1);
    if (const std::size_t slash = name.rfind('/'); slash != name.npos)
        name.remove_prefix(slash + 1);
    std::string base;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes and DEL are left out, bytes from 0x80 up are kept, and a blank is kept
        // only after the first kept character.
        if (u >= 0x20 && u != 0x7f && (!base.empty() || c != ' '))
            base += c;
    }
    // The test runs on the filtered name, so one made only of control characters also gets the
    // fallback.
    if (base.empty() || base == "." || base == "..")
        return std::string(kFallbackName);
    // The directory may be the user's home: a server must not name ".profile" or the like,
    // which would be run or read by other programs, not looked at as a download.
    for (std::size_t i = 0; i < base.size() && (base[i] == '.' || base[i] == '~'); ++i)
        base[i] = '_';
    return base;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

bool DecodeBase64(std::string_view text, std::string &bytes) {
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only in the last group; a "=" anywhere else, or before a non-"=" in the
        // last group, is not in the alphabet and fails the decode.
        const std::size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        unsigned group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int value = k >= 4 - padding ? 0 : alphabetIndex(text[i + k]);
            if (value < 0)
                return false;
            group = group << 6 | static_cast<unsigned>(value);
        }
        for (std::size_t k = 0; k < 3 - padding; ++k)
            bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xff);
    }
    return true;
}
