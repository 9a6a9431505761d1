#include "jobs/ExternalPrograms.h"

#include <QProcess>

namespace {

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
}

// The port as the terminal gets it, or 0 when the terminal's default is meant.
int explicitPort(int port) {
    return port > 0 && port <= 65535 && port != 23 ? port : 0;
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
    // "host:port" is ambiguous for an IPv6 address: its own colons would be taken for the
    // port's; the brackets of URLs say where the address ends.
    if (target.contains(u':'))
        target = u'[' + target + u']';
    if (const int p = explicitPort(port))
        target += u':' + QString::number(p);
    return {target};
}
