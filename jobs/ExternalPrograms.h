#pragma once

// Starting the programs the user configured for what this program does not show itself:
// viewers, players, the uudecode program and terminals. No shell is ever involved. The
// user's own configured value is split into a program and its arguments the way a shell
// splits words, so "feh -F" or "xterm -e telnet" work; whatever comes from a server (a file
// name, a host) is only ever one argument of its own, whatever characters it holds.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

struct ProgramCall {
    QString program; // empty when the configured value held no word
    QStringList arguments;
};

// The configured value of a program key, split into words.
ProgramCall ConfiguredProgram(const std::string &configured);

// The call as a readable command line, for the activity log.
QString CommandLineText(const ProgramCall &call);

// Starts the program detached, not waited for (ProgramRun.h waits for one), in
// `workingDirectory` when that is not empty. False when it could not be started. Any thread.
bool StartProgram(const ProgramCall &call, const QString &workingDirectory = {});

// A host that may be handed to a terminal program: letters, digits, ".", "-", "_" and ":"
// only, and not beginning with "-" (which the terminal would take for an option).
bool IsSafeTerminalHost(std::string_view host);

// What follows the configured words for a session with `host` on `port` (the item's port
// text read as a number): telnet gets the port as an argument of its own, TN3270 programs
// "host:port", with an IPv6 address in brackets ("[::1]:7070", "[::1]"). Ports 0 and 23
// mean the terminal's own default and are left out, and so is a port outside 1..65535.
QStringList TelnetArguments(const std::string &host, int port);
QStringList Tn3270Arguments(const std::string &host, int port);
