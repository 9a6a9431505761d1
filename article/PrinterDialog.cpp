/*
 * Chooses the print queue for a run. SelectPrinter first checks that the spooler answers, lists
 * its queues and picks a starting queue: the one chosen earlier in the run, else printQueueName,
 * else the spooler's first. When asked to, it runs PrintingOptionsDialog on that list. The dialog
 * collects job properties in edited_ apart from the settings, so Cancel changes nothing. After OK
 * the choice and every confirmed edit are written into the settings.
 */
#include "article/PrinterDialog.h"

#include "article/SpoolerCheck.h"
#include "platform/AppState.h"
#include "platform/UiSeams.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// A stored description is cut to this many bytes, since substr counts bytes.
constexpr std::size_t kMaxDescription = 255;

const PrintQueue *Find(const std::vector<PrintQueue> &queues, const std::string &name) {
    const auto it = std::find_if(queues.begin(), queues.end(),
                                 [&](const PrintQueue &queue) { return queue.name == name; });
    return it == queues.end() ? nullptr : &*it;
}

// A queue without a description is shown by its name, so no row is blank.
QString ShownName(const PrintQueue &queue) {
    return QString::fromStdString(queue.description.empty() ? queue.name : queue.description);
}

} // namespace

std::vector<PrintQueue> AvailablePrintQueues() {
    std::vector<PrintQueue> queues;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        queues.push_back({info.printerName().toStdString(), info.description().toStdString(),
                          info.makeAndModel().toStdString()});
    }
    return queues;
}

// A stable sort keeps the spooler's order among equal descriptions; two queues with empty
// descriptions keep their spooler order.
std::vector<PrintQueue> SortedByDescription(std::vector<PrintQueue> queues) {
    std::stable_sort(queues.begin(), queues.end(), [](const PrintQueue &a, const PrintQueue &b) {
        return a.description < b.description;
    });
    return queues;
}

PrintingOptionsDialog::PrintingOptionsDialog(QWidget *owner, std::vector<PrintQueue> queues,
                                             const std::string &selected,
                                             const PrintSettings &settings)
    : QDialog(owner)
    , queues_(std::move(queues))
    , settings_(settings) {
    setWindowTitle(QStringLiteral("Printing Options"));
    AddHelpKey(this, kPrintingHelpPanel);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in queues_ order, so row i is queues_[i]; selectedQueue depends on this. A
    // `selected` that names no queue leaves no row current.
    for (const PrintQueue &queue : queues_) {
        list_->addItem(ShownName(queue));
        if (queue.name == selected)
            list_->setCurrentRow(list_->count() - 1);
    }

    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    properties_ =
        buttons->addButton(QStringLiteral("Job properties..."), QDialogButtonBox::ActionRole);
    help_ = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(properties_, &QPushButton::clicked, this, [this] { editJobProperties(); });
    connect(help_, &QPushButton::clicked, this, [] { ShowHelpPanel(kPrintingHelpPanel); });
    // Without a selection there is nothing for OK or the job properties to work on.
    const auto enable = [this] {
        const bool any = !list_->selectedItems().isEmpty();
        ok_->setEnabled(any);
        properties_->setEnabled(any);
    };
    connect(list_, &QListWidget::itemSelectionChanged, this, enable);
    // Run once here so the buttons match the row set above before any selection change is
    // signalled.
    enable();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select printer"), this));
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

std::string PrintingOptionsDialog::selectedQueue() const {
    const QList<QListWidgetItem *> items = list_->selectedItems();
    if (items.isEmpty())
        return {};
    // The row index can index queues_ because the list holds exactly one row per entry, in the
    // same order.
    return queues_[static_cast<std::size_t>(list_->row(items.constFirst()))].name;
}

void PrintingOptionsDialog::editJobProperties() {
    const std::string queue = selectedQueue();
    if (queue.empty())
        return;
    // Edits made earlier in this dialog come first, then those kept from earlier prints.
    const JobProperties *start = nullptr;
    if (const auto it = edited_.find(queue); it != edited_.end())
        start = &it->second;
    else if (const auto kept = settings_.jobProperties.find(queue);
             kept != settings_.jobProperties.end())
        start = &kept->second;
    // The printer lives only for this dialog. Only its page layout and spooler options outlast it,
    // through JobPropertiesOf.
    const std::unique_ptr<QPrinter> printer = PrinterForQueue(queue, start);
    QPageSetupDialog dialog(printer.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        edited_[queue] = JobPropertiesOf(*printer);
}

int SelectPrinter(QWidget *owner, PrintSettings &settings, bool showDialog) {
    if (!SpoolerAnswers(owner))
        return 0;
    const std::vector<PrintQueue> queues = AvailablePrintQueues();
    if (queues.empty()) {
        ShowMessageBox(owner ? owner->window() : nullptr, QStringLiteral("No printers defined"),
                       QMessageBox::Warning);
        return 0;
    }
    // A remembered queue that the spooler no longer lists falls back to its first queue.
    std::string name = settings.selected ? settings.queueName : printQueueName;
    if (!Find(queues, name))
        name = queues.front().name;

    std::map<std::string, JobProperties> edited;
    if (showDialog) {
        PrintingOptionsDialog dialog(owner, SortedByDescription(queues), name, settings);
        // Even though OK is disabled without a selection, an empty choice is still treated as a
        // cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedQueue().empty())
            return 0;
        name = dialog.selectedQueue();
        edited = dialog.editedProperties();
    }
    // This cannot be null: name is either found in queues above or taken from the dialog, which
    // listed the same queues.
    const PrintQueue *queue = Find(queues, name);
    // Edits to every queue confirmed in the dialog are merged, not only the chosen one's; other
    // kept entries stay.
    for (auto &[edited_queue, properties] : edited)
        settings.jobProperties[edited_queue] = std::move(properties);
    settings.selected = true;
    settings.queueName = queue->name;
    settings.description = queue->description.substr(0, kMaxDescription);
    settings.driverName = queue->driver;
    return 1;
}
