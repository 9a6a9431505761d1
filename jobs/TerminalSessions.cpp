#include "jobs/TerminalSessions.h"

#include "jobs/ExternalPrograms.h"
#include "jobs/JobReports.h"
#include "platform/Settings.h"
#include "transport/SocketOps.h"

namespace {

struct Terminal {
    const char *starting;
    const char *programKey;
    const char *notConfigured;
    const char *name; // in the boxes that refuse a host or report a failed start
    QStringList (*arguments)(const std::string &host, int port);
};

constexpr Terminal kTelnet = {"Starting Telnet Session for %s...", "TelnetPath",
                              "TELNET program not configured", "TELNET", TelnetArguments};
constexpr Terminal kTn3270 = {"Starting TN3270 Session for %s...", "Tn3270Path",
                              "TN3270 program not configured", "TN3270", Tn3270Arguments};

void start(const TransferJob &job, const Terminal &terminal) {
    if (!job.item || WindowClosed(job))
        return;
    const GopherItem &item = *job.item;
    const std::string host = item.host();
    JobStatus(job, JobText(terminal.starting, host));
    const ProgramCall configured = ConfiguredProgram(ReadSetting(terminal.programKey, ""));
    if (configured.program.isEmpty()) {
        JobMessage(job, terminal.notConfigured);
    } else if (!IsSafeTerminalHost(host)) {
        // The host would reach the terminal as an argument: one that looks like an option
        // or holds anything a host name cannot is the server's attempt, not a host.
        JobMessage(job, std::string("The ") + terminal.name +
                            " session was not started: the item names an invalid host \"" + host +
                            "\"");
    } else {
        ProgramCall call = configured;
        call.arguments += terminal.arguments(host, PortFromText(item.port()));
        // The selector names the account the server expects. It is only shown, never passed
        // to the program, and stays in the status line while the person logs in. Servers
        // write a blank one for "no account".
        const std::string selector = item.selector();
        const std::string account =
            selector.find_first_not_of(' ') == std::string::npos ? std::string() : selector;
        if (!account.empty())
            JobStatus(job, JobText("Log in as %s", account));
        if (!StartProgram(call))
            JobMessage(job,
                       std::string("The ") + terminal.name +
                           " program could not be started: " + configured.program.toStdString());
        else if (!account.empty())
            return; // the hint stays
    }
    JobStatus(job, "");
}

} // namespace

void StartTelnet(std::shared_ptr<const TransferJob> job) {
    start(*job, kTelnet);
}

void StartTn3270(std::shared_ptr<const TransferJob> job) {
    start(*job, kTn3270);
}
