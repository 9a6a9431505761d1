#pragma once

// The print settings of the run: which queue prints, and the job properties the user gave
// each queue. Nothing here is written to the profile; the Printer key only says where the
// first Print of a run starts. Window thread only.

#include <QPageLayout>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

class QPrinter;

// What the page set-up dialog changes on a queue's printer: paper, orientation, margins,
// and the spooler options it offers (pages per sheet and the like).
struct JobProperties {
    QPageLayout pageLayout;
    QStringList spoolerOptions;
};

struct PrintSettings {
    bool selected = false;   // a queue has been chosen in this run
    std::string queueName;   // the chosen queue
    std::string description; // its description, at most 255 characters
    std::string driverName;  // its make and model
    // Job properties the user confirmed for each queue; a queue without an entry prints
    // with the spooler's defaults for it.
    std::map<std::string, JobProperties> jobProperties;
};

// The one record every article window prints with.
PrintSettings &ProgramPrintSettings();

// A printer for `queue` set up from `properties`, or from the queue's own defaults when
// there are none: its default paper, and its printable area as margins, but at least a
// quarter inch on every side.
std::unique_ptr<QPrinter> PrinterForQueue(const std::string &queue,
                                          const JobProperties *properties);

// The job properties a printer holds now.
JobProperties JobPropertiesOf(QPrinter &printer);

// Makes sure nothing of the document begun on `printer` is printed. Call before the
// painter ends.
void WithdrawJob(QPrinter &printer);
