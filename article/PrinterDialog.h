#pragma once

// Choosing the printer: the spooler's queues, the "Printing Options" dialog with its list
// sorted by description, and the queue's job properties through the page set-up dialog.
// Window thread only.

#include "article/PrintSettings.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QWidget;

constexpr int kPrintingHelpPanel = 30000;

// A queue as the spooler lists it.
struct PrintQueue {
    std::string name;
    std::string description; // empty when the queue has none
    std::string driver;      // make and model
};

// The spooler's queues, in its order.
std::vector<PrintQueue> AvailablePrintQueues();

// The queues in the order the dialog lists them: by description, byte by byte.
std::vector<PrintQueue> SortedByDescription(std::vector<PrintQueue> queues);

class PrintingOptionsDialog : public QDialog {
public:
    // Lists `queues` as given, with `selected` chosen; job properties start from those
    // kept in `settings`.
    PrintingOptionsDialog(QWidget *owner, std::vector<PrintQueue> queues,
                          const std::string &selected, const PrintSettings &settings);

    // The queue selected in the list; "" when none is.
    std::string selectedQueue() const;
    // Job properties confirmed in this dialog, by queue; they count only after OK.
    const std::map<std::string, JobProperties> &editedProperties() const { return edited_; }

    QListWidget *listBox() const { return list_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *jobPropertiesButton() const { return properties_; }
    QPushButton *helpButton() const { return help_; }

private:
    void editJobProperties();

    std::vector<PrintQueue> queues_;
    const PrintSettings &settings_;
    std::map<std::string, JobProperties> edited_;
    QListWidget *list_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *properties_ = nullptr;
    QPushButton *help_ = nullptr;
};

// Makes sure a queue is chosen: 1 when one is, 0 when there is none ("No printers defined")
// or the user cancelled the dialog, which then changes nothing. Before the first choice of
// the run the queue named by the profile's Printer key is offered, or the spooler's first
// when that names none of its queues.
int SelectPrinter(QWidget *owner, PrintSettings &settings, bool showDialog);
