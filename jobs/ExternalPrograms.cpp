#include "jobs/ExternalPrograms.h"

#include <QProcess>

#include <cstdio>
#include <string>

namespace {

constexpr std::string_view kFallbackName = "uudecoded";

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
}

// The port as the terminal gets it, or 0 when the terminal's default is meant.
int explicitPort(int port) {
    return port > 0 && port <= 65535 && port != 23 ? port : 0;
}

std::string readAll(const std::string &path, bool &ok) {
    std::string bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    ok = f != nullptr;
    if (!f)
        return bytes;
    char buffer[1 << 14];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    ok = std::ferror(f) == 0;
    std::fclose(f);
    return bytes;
}

bool writeAll(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// "begin MODE NAME" (or "begin-base64 MODE NAME") rebuilt with a confined name and mode;
// the line is given without its line end.
std::string confinedBeginLine(std::string_view line) {
    const std::size_t keywordEnd = line.find(' ');
    const std::string_view keyword = line.substr(0, keywordEnd);
    std::string_view rest =
        keywordEnd == line.npos ? std::string_view() : line.substr(keywordEnd + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    const std::size_t modeEnd = rest.find(' ');
    const std::string modeText(rest.substr(0, modeEnd));
    const std::string_view name =
        modeEnd == rest.npos ? std::string_view() : rest.substr(modeEnd + 1);
    unsigned long mode = 0644;
    if (!modeText.empty() && modeText.find_first_not_of("01234567") == std::string::npos)
        mode = std::stoul(modeText, nullptr, 8);
    // Read and write bits only: a file from a server is not made a program, let alone a
    // set-user-id one.
    char modeOut[8];
    std::snprintf(modeOut, sizeof modeOut, "%03lo", mode & 0666);
    return std::string(keyword) + ' ' + modeOut + ' ' + PlainBaseName(name);
}

bool isBeginLine(std::string_view line) {
    return line.starts_with("begin ") || line.starts_with("begin-base64 ");
}

} // namespace

ProgramCall ConfiguredProgram(const std::string &configured) {
    QStringList words = QProcess::splitCommand(QString::fromUtf8(configured));
    ProgramCall call;
    if (words.isEmpty())
        return call;
    call.program = words.takeFirst();
    call.arguments = words;
    return call;
}

QString CommandLineText(const ProgramCall &call) {
    QStringList words{call.program};
    for (const QString &argument : call.arguments) {
        // Quoted as the configuration would have to quote it, so the line reads back as
        // the same words.
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'"'))
            words.append(u'"' + QString(argument).replace(u'"', QStringLiteral("\"\"\"")) + u'"');
        else
            words.append(argument);
    }
    return words.join(u' ');
}

bool StartProgram(const ProgramCall &call, const QString &workingDirectory) {
    if (call.program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(call.program);
    process.setArguments(call.arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    // The program is the user's to watch, not ours: it gets no terminal input from us.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

bool IsSafeTerminalHost(std::string_view host) {
    if (host.empty() || host.front() == '-')
        return false;
    for (char c : host) {
        if (!isHostCharacter(c))
            return false;
    }
    return true;
}

QStringList TelnetArguments(const std::string &host, int port) {
    QStringList arguments{QString::fromLatin1(host)};
    if (const int p = explicitPort(port))
        arguments.append(QString::number(p));
    return arguments;
}

QStringList Tn3270Arguments(const std::string &host, int port) {
    QString target = QString::fromLatin1(host);
    if (const int p = explicitPort(port))
        target += u':' + QString::number(p);
    return {target};
}

std::string PlainBaseName(std::string_view name) {
    while (!name.empty() && (name.back() == '/' || name.back() == '\r'))
        name.remove_suffix(1);
    if (const std::size_t slash = name.rfind('/'); slash != name.npos)
        name.remove_prefix(slash + 1);
    std::string base;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f)
            base += c;
    }
    if (base.empty() || base == "." || base == "..")
        return std::string(kFallbackName);
    // The directory may be the user's home: a server must not name ".profile" or the like,
    // which would be run or read by other programs, not looked at as a download.
    for (std::size_t i = 0; i < base.size() && base[i] == '.'; ++i)
        base[i] = '_';
    return base;
}

bool ConfineUuencodedNames(const std::string &path) {
    bool ok = false;
    const std::string bytes = readAll(path, ok);
    if (!ok)
        return false;
    std::string out;
    out.reserve(bytes.size() + 64);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        std::string_view line(bytes.data() + start, end - start);
        if (isBeginLine(line)) {
            std::string_view text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.remove_suffix(1);
            out += confinedBeginLine(text);
            out += '\n';
        } else {
            out += line;
        }
        start = end;
    }
    return out == bytes || writeAll(path, out);
}
